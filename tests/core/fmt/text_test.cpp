// The Debug forms of texts and characters, built on the debug escapes.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Both quote characters are escaped in strings and in characters alike: a ' inside a string is
// written \' and a " inside a character is written \".
TEST(DebugForms, StringsAndCharacters) {
  EXPECT_EQ(debug(Str("a\"b'c\n\u0301")), "\"a\\\"b\\'c\\n\\u{301}\"");
  EXPECT_EQ(debug(Str("\u0301")), "\"\\u{301}\"");
  EXPECT_EQ(debug(Str("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")), "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  // The explicit length 5 keeps the embedded NUL and the x after it; a view that looked for the
  // terminator would end after three characters.
  EXPECT_EQ(debug(Str(std::string_view("nul\0x", 5))), "\"nul\\u{0}x\"");
  EXPECT_EQ(debug(Str("\u00A0\u200B\u2028")), "\"\\u{a0}\\u{200b}\\u{2028}\"");
  EXPECT_EQ(debug(U'\0'), "'\\u{0}'");
  EXPECT_EQ(debug(U'\u00A0'), "'\\u{a0}'");
  EXPECT_EQ(debug(U'\''), "'\\''");
  EXPECT_EQ(debug(U'"'), "'\\\"'");
  EXPECT_EQ(debug(U'\u0301'), "'\\u{301}'");
  EXPECT_EQ(debug(U'é'), "'é'");
  EXPECT_EQ(debug('\t'), "'\\t'");
}

}  // namespace
