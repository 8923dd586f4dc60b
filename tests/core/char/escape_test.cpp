// The character escapes: Unicode, default and debug forms, by iteration and Display.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/char/escape.hpp"
#include "zorv/core/str/converts.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// The characters an iterator yields, as UTF-8, checking len() along the way.
template <class It>
std::string collect(It it) {
  // The iterator is taken by value, so draining it here leaves a caller's named iterator as it
  // was.
  std::string out;
  while (true) {
    // Read before next() so that each step can be shown to lower the length by exactly one, and
    // the final, empty step to start from 0.
    usize before = it.len();
    Option<char32_t> c = it.next();
    if (c.is_none()) {
      EXPECT_EQ(before, 0u);
      break;
    }
    EXPECT_EQ(it.len(), before - 1);
    char buf[4];
    out.append(buf, str::encode_utf8(*c, buf));
  }
  return out;
}

TEST(CharEscape, UnicodeEscapes) {
  struct {
    char32_t c;
    const char* want;
  } cases[] = {{U'\0', "\\u{0}"}, {U'\x01', "\\u{1}"}, {U'a', "\\u{61}"}, {U'é', "\\u{e9}"},
               {U'\u20AC', "\\u{20ac}"}, {U'\U0001F600', "\\u{1f600}"}, {U'\U0010FFFF', "\\u{10ffff}"}};
  for (const auto& c : cases) {
    EXPECT_EQ(collect(char_::escape_unicode(c.c)), c.want);
    EXPECT_EQ(display(char_::escape_unicode(c.c)), c.want);
  }
  // Display prints what is left.
  char_::EscapeUnicode e = char_::escape_unicode(U'é');
  e.next();
  e.next();
  EXPECT_EQ(display(e), "{e9}");
}

// The two forms part only beyond ASCII: the default form escapes everything there, while the debug
// form keeps printable characters such as é and escapes the likes of U+00A0, U+00AD and U+FFFF.
TEST(CharEscape, DefaultAndDebugEscapes) {
  struct {
    char32_t c;
    const char* default_form;
    const char* debug_form;
  } cases[] = {
      {U'\t', "\\t", "\\t"},           {U'\r', "\\r", "\\r"},           {U'\n', "\\n", "\\n"},
      {U'\\', "\\\\", "\\\\"},         {U'\'', "\\'", "\\'"},           {U'"', "\\\"", "\\\""},
      {U' ', " ", " "},                {U'~', "~", "~"},                {U'a', "a", "a"},
      {U'\0', "\\u{0}", "\\u{0}"},     {U'\x7F', "\\u{7f}", "\\u{7f}"}, {U'\x1B', "\\u{1b}", "\\u{1b}"},
      {U'é', "\\u{e9}", "é"},          {U'\u00A0', "\\u{a0}", "\\u{a0}"}, {U'\u00AD', "\\u{ad}", "\\u{ad}"},
      {U'\u0301', "\\u{301}", "\\u{301}"},  // Grapheme_Extend, printable: escaped in the debug form
      {U'\u2028', "\\u{2028}", "\\u{2028}"}, {U'\U0001F600', "\\u{1f600}", "\U0001F600"},
      {U'\uFFFF', "\\u{ffff}", "\\u{ffff}"}, {U'\u4E00', "\\u{4e00}", "\u4E00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect(char_::escape_default(c.c)), c.default_form) << std::hex << u32(c.c);
    // Iteration and Display are compared with the same expectation, so the two ways of reading the
    // debug form cannot drift apart.
    EXPECT_EQ(collect(char_::escape_debug(c.c)), c.debug_form) << std::hex << u32(c.c);
    EXPECT_EQ(display(char_::escape_debug(c.c)), c.debug_form) << std::hex << u32(c.c);
  }
  // Without the grapheme-extend rule a combining mark stands for itself.
  EXPECT_EQ(collect(char_::escape_debug_ext(U'\u0301', false)), "\u0301");
}

}  // namespace
