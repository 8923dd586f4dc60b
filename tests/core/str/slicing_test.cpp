// Character boundaries and the panics of checked slicing.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/str/slicing.hpp"

namespace {

using namespace zorv;
using text_test::panic_regex;

// The loop index is both the byte offset and the table position, so a failure prints the offset at
// fault.
TEST(StrSlicing, CharBoundaries) {
  Str s = "h\xC3\xA9llo\xF0\x9F\x98\x80";  // h é l l o 😀 (10 bytes)
  // Offset 2 falls inside é (bytes 1..3) and offsets 7 to 9 inside the emoji (bytes 6..10). Offset
  // 10 equals the length and is a boundary; 11 and 12 lie past the end and must give false, not a
  // panic.
  bool expected[] = {true, true, false, true, true, true, true, false, false, false, true, false, false};
  for (usize i = 0; i < std::size(expected); ++i) EXPECT_EQ(str::is_char_boundary(s, i), expected[i]) << i;
  EXPECT_TRUE(str::is_char_boundary("", 0));
  EXPECT_FALSE(str::is_char_boundary("", 1));
}

// Here é takes bytes 1..3 and the text is 6 bytes long, so 6..6 is a valid empty range at the very
// end.
TEST(StrSlicing, ValidRanges) {
  Str s = "h\xC3\xA9llo";
  EXPECT_EQ(str::slice(s, 1, 3), Str("\xC3\xA9"));
  EXPECT_EQ(str::slice(s, 6, 6), Str(""));
  EXPECT_EQ(str::slice_from(s, 3), Str("llo"));
  EXPECT_EQ(str::slice_to(s, 1), Str("h"));
  // The inclusive end 2 is the last byte of é. What must be a boundary is the offset after it, 3.
  EXPECT_EQ(str::slice_inclusive(s, 0, 2), Str("h\xC3\xA9"));
  // The three refusals differ: an end inside é, a begin after the end, and an end past the length
  // of 6. Where slice would panic, get returns None.
  EXPECT_TRUE(str::get(s, 0, 2).is_none());
  EXPECT_TRUE(str::get(s, 3, 2).is_none());
  EXPECT_TRUE(str::get(s, 0, 7).is_none());
  EXPECT_EQ(*str::get(s, 3, 6), Str("llo"));
}

using StrSlicingDeathTest = ::testing::Test;

TEST_F(StrSlicingDeathTest, MessagesNameTheFaultAndTheCaller) {
  std::string long_ascii(300, 'x');
  // A panic message shows at most 256 bytes of the text, then `[...]`.
  std::string shown_256 = long_ascii.substr(0, 256);
  // 255 ASCII bytes then a two-byte character straddling byte 256: cut before it.
  std::string straddling = std::string(255, 'y') + "\xC3\xA9" + std::string(40, 'z');

  // The begin is at fault here; in the next check it is the end. Both report the whole character
  // around the index.
  EXPECT_DEATH(str::slice("h\xC3\xA9llo", 2, 4),
               panic_regex("byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`",
                           "slicing_test"));
  EXPECT_DEATH(str::slice("h\xC3\xA9llo", 0, 2),
               panic_regex("byte index 2 is not a char boundary; it is inside '\xC3\xA9' (bytes 1..3) of `h\xC3\xA9llo`",
                           "slicing_test"));
  EXPECT_DEATH(str::slice("a\xF0\x9F\x98\x80", 3, 5),
               panic_regex("byte index 3 is not a char boundary; it is inside '\xF0\x9F\x98\x80' (bytes 1..5) of "
                           "`a\xF0\x9F\x98\x80`",
                           "slicing_test"));
  EXPECT_DEATH(str::slice(Str(std::string_view(long_ascii)), 0, 400),
               panic_regex("byte index 400 is out of bounds of `" + shown_256 + "`[...]", "slicing_test"));
  // Both indices exceed 300, and the message must name the begin.
  EXPECT_DEATH(str::slice(Str(std::string_view(long_ascii)), 301, 302),
               panic_regex("byte index 301 is out of bounds of `" + shown_256 + "`[...]", "slicing_test"));
  // Byte 256 is the second byte of é, so the shown text stops at 255 bytes to keep the character
  // whole.
  EXPECT_DEATH(str::slice(Str(std::string_view(straddling)), 0, 1000),
               panic_regex("byte index 1000 is out of bounds of `" + std::string(255, 'y') + "`[...]", "slicing_test"));
  EXPECT_DEATH(str::slice("abcd", 3, 2), panic_regex("begin <= end (3 <= 2) when slicing `abcd`", "slicing_test"));
  // This range is also reversed, but the begin lies past the length of 4, and that fault is
  // reported ahead of the order.
  EXPECT_DEATH(str::slice("abcd", 5, 2), panic_regex("byte index 5 is out of bounds of `abcd`", "slicing_test"));
  // Turning this inclusive end into an exclusive one would add 1 and wrap to 0, so it has a
  // message of its own.
  EXPECT_DEATH(str::slice_inclusive("abcd", 0, usize(-1)),
               panic_regex("attempted to index str up to maximum usize", "slicing_test"));
  // The shown character is escaped as in its debug form.
  EXPECT_DEATH(str::slice("\n\xCC\x81", 2, 3),
               panic_regex("byte index 2 is not a char boundary; it is inside '\\u{301}' (bytes 1..3) of `\n\xCC\x81`",
                           "slicing_test"));
}

}  // namespace
