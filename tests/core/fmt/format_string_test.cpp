// The compile-time format string: the grammar it accepts, which strings take the
// fast path, and the integer types a count argument may have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using zorv_test::str;

// ---- compile-time format strings -----------------------------------------------

TEST(FormatString, Grammar) {
  const int* ptr = reinterpret_cast<const int*>(0x1f);
  const std::pair<String, const char*> cases[] = {
      // fill and alignment
      {zorv::format("{:>5}|{:<5}|{:^5}", 42, 42, 42), "   42|42   | 42  "},
      {zorv::format("{:*^7}", "ab"), "**ab***"},
      {zorv::format("{:é>4}", 1), "ééé1"},
      {zorv::format("{:<<4}|{:>>4}|{:^^4}", 1, 2, 3), "1<<<|>>>2|^3^^"},
      {zorv::format("{:0>4}", 7), "0007"},  // '0' as a fill, not the flag
      {zorv::format("{:>}", 7), "7"},
      // sign, alternate, zero padding
      {zorv::format("{:+}|{:+}|{:-}", 5, -5, 5), "+5|-5|5"},
      {zorv::format("{:#x}|{:#X}|{:#o}|{:#b}", 255, 255, 8, 5), "0xff|0xFF|0o10|0b101"},
      {zorv::format("{:05}|{:+05}|{:#010x}", -42, 42, 255), "-0042|+0042|0x000000ff"},
      {zorv::format("{:<05}", 7), "00007"},
      // width and precision
      {zorv::format("{:8}|{:.3}|{:6.2}|", "abcdef", "abcdef", "abcdef"), "abcdef  |abc|ab    |"},
      {zorv::format("{:.0}|", "abc"), "|"},
      {zorv::format("{:1$}|", 7, 5), "    7|"},
      {zorv::format("{1:0$}|", 4, 7), "   7|"},  // "0$" names argument 0, no zero flag
      {zorv::format("{:01$}|", 7, 4), "0007|"},
      {zorv::format("{:.*}|", 2, "abcdef"), "ab|"},
      {zorv::format("{:>5.*}|{}", 2, "abcdef", 9), "   ab|9"},
      {zorv::format("{0:>1$.2$}|", "abcdef", 6, 2), "    ab|"},
      {zorv::format("{0:1$}|{0:.1$}", "abcd", 2), "abcd|ab"},  // one count, two uses
      {zorv::format("{0:1$}|{0:.1$}", "a", 3), "a  |a"},
      // types
      {zorv::format("{:?}|{:?}|{:?}", "a\"b", U'\'', true), "\"a\\\"b\"|'\\''|true"},
      {zorv::format("{:x?}|{:X?}|{:#x?}|{:?}", 255, 255, 255, 255), "ff|FF|0xff|255"},
      {zorv::format("{:e}|{:E}", 1234, 1234), "1.234e3|1.234E3"},
      {zorv::format("{:p}", ptr), "0x1f"},
      // braces
      {zorv::format("{{}}"), "{}"},
      {zorv::format("a{{b}}c{}", 1), "a{b}c1"},
      {zorv::format("{{{}}}", 1), "{1}"},
      {zorv::format("}}{{{{}}"), "}{{}"},
      // explicit indices and reuse
      {zorv::format("{1} {0}", "a", "b"), "b a"},
      {zorv::format("{} {0} {}", 1, 2), "1 1 2"},
      {zorv::format("{0}{0}{1}{0}", 'x', 'y'), "xxyx"},
      {zorv::format("{0} {0:?} {0:x} {0:>4}", 255), "255 255 ff  255"},
      // text around placeholders
      {zorv::format("héllo {}!", "wörld"), "héllo wörld!"},
      {zorv::format(""), ""},
      {zorv::format("{}{}{}", 1, 2, 3), "123"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(str(got), want);
}

TEST(FormatString, OnlyDefaultInOrderPlaceholdersTakeTheFastPath) {
  EXPECT_FALSE((fmt::FormatString<int, int>("{} and {:?}").has_specs_));
  EXPECT_FALSE((fmt::FormatString<>("no placeholders").has_specs_));
  // The record lays its arguments out in placeholder order, so explicit indices
  // that name each argument once still take the fast path.
  EXPECT_FALSE((fmt::FormatString<int, int>("{1} {0}").has_specs_));
  EXPECT_TRUE((fmt::FormatString<int>("{0}{0}").has_specs_));
  EXPECT_TRUE((fmt::FormatString<int>("{:5}").has_specs_));
  EXPECT_TRUE((fmt::FormatString<int>("{{{}").has_specs_));
}

TEST(FormatString, CountsTakeAnyIntegerType) {
  EXPECT_EQ(str(zorv::format("{:1$}|", 'a', u8(3))), "a  |");
  EXPECT_EQ(str(zorv::format("{:1$}|", 'a', i64(4))), "a   |");
  EXPECT_EQ(str(zorv::format("{:.1$}|", "abcdef", u16(1))), "a|");
}

}  // namespace
