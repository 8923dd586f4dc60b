// The string escapes: debug, default and Unicode forms of whole texts.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/str/escape.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

TEST(StrEscape, StringEscapes) {
  // Only the first character escapes a combining mark: later ones combine.
  EXPECT_EQ(display(str::escape_debug("\u0301a\u0301\n")), "\\u{301}a\u0301\\n");
  EXPECT_EQ(display(str::escape_debug("")), "");
  EXPECT_EQ(display(str::escape_default("a\xC3\xA9\t'")), "a\\u{e9}\\t\\'");
  EXPECT_EQ(display(str::escape_unicode("a\xC3\xA9")), "\\u{61}\\u{e9}");
  std::string via_iter;
  for (char32_t c : str::escape_default("\"x")) via_iter.push_back(char(c));
  EXPECT_EQ(via_iter, "\\\"x");
  // Longer than the internal batch buffer.
  std::string many(100, '\n'), want;
  for (int i = 0; i < 100; ++i) want += "\\n";
  EXPECT_EQ(display(str::escape_default(std::string_view(many))), want);
}

}  // namespace
