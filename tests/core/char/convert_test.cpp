// Characters from integers, and the UTF-8 and UTF-16 encoders at every length.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/char/convert.hpp"
#include "zorv/core/str/converts.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Checks the conversion of integers to characters and the encoding of characters into
// caller-supplied buffers. The values sit on both sides of each limit: the surrogate gap, the end
// of Unicode, and the points where an encoding grows by a byte or a unit. Each encoder returns the
// part of the buffer it filled, which is compared with the expected text and with the matching
// length function; a buffer that is too short panics.
TEST(CharConvert, FromU32AcceptsExactlyTheScalarValues) {
  struct {
    u32 v;
    bool ok;
  } cases[] = {{0, true},        {0xD7FF, true},  {0xD800, false}, {0xDBFF, false},    {0xDC00, false},
               {0xDFFF, false},  {0xE000, true},  {0x10FFFF, true}, {0x110000, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(char_::from_u32(c.v).is_some(), c.ok) << std::hex << c.v;
    auto r = char_::try_from(c.v);
    EXPECT_EQ(r.is_ok(), c.ok) << std::hex << c.v;
    // The value may be read only after success, hence the guard.
    if (c.ok) EXPECT_EQ(u32(r.value()), c.v);
  }
  char_::CharTryFromError e = char_::try_from(0xD800).error();
  EXPECT_EQ(display(e), "converted integer out of range for `char`");
  EXPECT_EQ(std::string_view(e.description()), "converted integer out of range for `char`");
  EXPECT_EQ(debug(e), "CharTryFromError(())");
}

TEST(CharConvert, EncodersAtEveryLengthBoundary) {
  struct {
    char32_t c;
    const char* utf8;
    std::vector<u16> utf16;
  } cases[] = {
      {U'\0', std::string_view("\0", 1).data(), {0}},
      {U'\x7F', "\x7F", {0x7F}},
      {U'\u0080', "\xC2\x80", {0x80}},
      {U'\u07FF', "\xDF\xBF", {0x7FF}},
      {U'\u0800', "\xE0\xA0\x80", {0x800}},
      {U'\uFFFF', "\xEF\xBF\xBF", {0xFFFF}},
      {U'\U00010000', "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
      {U'\U0001F600', "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
  };
  // For a pair, take U+1F600: less 0x10000 it is 0xF600, whose upper bits 0x3D give D83D and whose
  // low ten bits 0x200 give DE00.
  for (const auto& c : cases) {
    u8 buf[4];
    Str s = char_::encode_utf8(c.c, Slice<u8>(buf));
    // A zero-terminated string cannot show U+0000, since it would read as empty, so that
    // expectation is built as one zero byte.
    std::string want = c.c == 0 ? std::string(1, '\0') : std::string(c.utf8);
    EXPECT_EQ(std::string_view(s), want) << std::hex << u32(c.c);
    EXPECT_EQ(char_::len_utf8(c.c), want.size());
    u16 units[2];
    Slice<u16> u = char_::encode_utf16(c.c, Slice<u16>(units));
    EXPECT_EQ(std::vector<u16>(u.begin(), u.end()), c.utf16) << std::hex << u32(c.c);
    EXPECT_EQ(char_::len_utf16(c.c), c.utf16.size());
  }
}

using CharConvertDeathTest = ::testing::Test;

TEST_F(CharConvertDeathTest, EncodingIntoTooSmallABufferPanics) {
  // U+20AC lies between U+0800 and U+FFFF, so it needs three bytes, one more than there is room
  // for.
  u8 two[2];
  EXPECT_DEATH(char_::encode_utf8(U'\u20AC', Slice<u8>(two)),
               text_test::panic_regex("encode_utf8: buffer of 2 bytes is too small for U+20AC, which needs 3",
                                      "convert_test"));
  u16 one[1];
  EXPECT_DEATH(char_::encode_utf16(U'\U0001F600', Slice<u16>(one)),
               text_test::panic_regex("encode_utf16: buffer of 1 units is too small for U+1F600, which needs 2",
                                      "convert_test"));
}

}  // namespace
