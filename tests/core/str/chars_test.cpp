// Characters: conversions from integers, the UTF-8 and UTF-16 encoders and
// decoders, and iteration over a text's characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/char/convert.hpp"
#include "zorv/core/char/decode.hpp"
#include "zorv/core/str/iter.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// The values sit in pairs on either side of each edge: 0xD7FF and 0xE000 enclose the surrogate
// gap, and 0x10FFFF is the last value accepted. Both conversions must give the same verdict for
// each one.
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
    if (c.ok) EXPECT_EQ(u32(r.value()), c.v);
  }
  // A surrogate is used because error() needs a failed conversion to read from.
  char_::CharTryFromError e = char_::try_from(0xD800).error();
  EXPECT_EQ(display(e), "converted integer out of range for `char`");
  EXPECT_EQ(std::string_view(e.description()), "converted integer out of range for `char`");
  EXPECT_EQ(debug(e), "CharTryFromError(())");
}

// The characters sit where the encoded length changes: UTF-8 grows after 0x7F, 0x7FF and 0xFFFF,
// and UTF-16 goes from one unit to two after 0xFFFF.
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
  for (const auto& c : cases) {
    u8 buf[4];
    Str s = char_::encode_utf8(c.c, Slice<u8>(buf));
    // A std::string built from a char pointer stops at the first zero byte, so U+0000 would give
    // an empty expectation; its single byte is spelled out instead.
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
// Each buffer is exactly one element short, and the panic message must name both the size given
// and the size needed.
TEST_F(CharConvertDeathTest, EncodingIntoTooSmallABufferPanics) {
  u8 two[2];
  EXPECT_DEATH(char_::encode_utf8(U'\u20AC', Slice<u8>(two)),
               text_test::panic_regex("encode_utf8: buffer of 2 bytes is too small for U+20AC, which needs 3",
                                      "chars_test"));
  u16 one[1];
  EXPECT_DEATH(char_::encode_utf16(U'\U0001F600', Slice<u16>(one)),
               text_test::panic_regex("encode_utf16: buffer of 1 units is too small for U+1F600, which needs 2",
                                      "chars_test"));
}

// The decoded items as text: characters as themselves, errors as <code>.
std::string decode_all(const std::vector<u16>& units) {
  std::string out;
  for (const char_::DecodeUtf16Item& r : char_::decode_utf16(units)) {
    if (r.is_ok()) {
      char buf[4];
      // This encoder returns the number of bytes it wrote. The call finishes before append reads
      // buf, so exactly those bytes are copied.
      out.append(buf, str::encode_utf8(r.value(), buf));
    } else {
      out += "<" + display(zorv::format("{:x}", r.error().unpaired_surrogate())) + ">";
    }
  }
  return out;
}

TEST(DecodeUtf16, PairsLoneSurrogatesAndTheLookAhead) {
  EXPECT_EQ(decode_all({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_all({0xDE00}), "<de00>");
  EXPECT_EQ(decode_all({0xD83D, 0x0041}), "<d83d>A");        // the unit after is not lost
  EXPECT_EQ(decode_all({0xD83D, 0xD83D, 0xDE00}), "<d83d>\xF0\x9F\x98\x80");  // it may start a pair
  EXPECT_EQ(decode_all({0x61, 0xD800}), "a<d800>");          // a high surrogate at the end
  // The first two units are the highest pair, U+10FFFF. 0xE000 and 0xD7FF lie just outside the
  // surrogate range, so each decodes alone.
  EXPECT_EQ(decode_all({0xDBFF, 0xDFFF, 0xE000, 0xD7FF}), "\xF4\x8F\xBF\xBF\xEE\x80\x80\xED\x9F\xBF");
  EXPECT_EQ(decode_all({}), "");

  char_::DecodeUtf16Error e(0xDE00);
  EXPECT_EQ(display(e), "unpaired surrogate found: de00");
  // The debug form prints the unit in decimal: 56832 is 0xDE00.
  EXPECT_EQ(debug(e), "DecodeUtf16Error { code: 56832 }");
  EXPECT_EQ(std::string_view(e.description()), "unpaired surrogate found");
}

TEST(DecodeUtf16, RandomTextRoundTripsThroughUtf16) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 2000; ++iter) {
    std::u32string chars;
    size_t n = rng() % 20;
    for (size_t k = 0; k < n; ++k) {
      u32 c;
      // About half the draws are limited to ASCII; over the full range alone, nearly every
      // character would need four UTF-8 bytes. Surrogates are drawn again because they are not
      // characters and could not round-trip.
      do c = rng() % (rng() % 2 ? 0x80 : 0x110000);
      while (c >= 0xD800 && c <= 0xDFFF);
      chars.push_back(char32_t(c));
    }
    std::string utf8;
    std::vector<u16> expected_units;
    for (char32_t c : chars) {
      char buf[4];
      utf8.append(buf, str::encode_utf8(c, buf));
      // The standard scheme, written out independently.
      if (c < 0x10000) {
        expected_units.push_back(u16(c));
      } else {
        // For U+1F600, subtracting 0x10000 leaves 0xF600. Its upper bits, 0x3D, give 0xD83D, and
        // its low ten bits, 0x200, give 0xDE00.
        expected_units.push_back(u16(0xD800 + ((c - 0x10000) >> 10)));
        expected_units.push_back(u16(0xDC00 + ((c - 0x10000) & 0x3FF)));
      }
    }
    std::vector<u16> units;
    for (u16 u : str::encode_utf16(std::string_view(utf8))) units.push_back(u);
    ASSERT_EQ(units, expected_units);
    std::u32string back;
    for (const auto& r : char_::decode_utf16(units)) {
      ASSERT_TRUE(r.is_ok());
      back.push_back(r.value());
    }
    ASSERT_EQ(back, chars);
    // The same units also go through the whole-string conversion, which must reproduce the UTF-8
    // bytes built above.
    auto s = String::from_utf16(Slice<const u16>(units.data(), units.size()));
    ASSERT_TRUE(s.is_ok());
    ASSERT_EQ(std::string_view(s.value().as_str()), utf8);
  }
}

TEST(StrChars, ForwardBackwardAndIndices) {
  // The characters take 1, 2, 3, 4 and 1 bytes, so stepping in either direction has to handle each
  // encoded length.
  Str s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  std::u32string fwd, bwd;
  for (char32_t c : str::chars(s)) fwd.push_back(c);
  EXPECT_EQ(fwd, U"aé€😀z");
  // Each character taken from the back is inserted at the front, so the result reads in forward
  // order and can be compared directly.
  str::Chars it = str::chars(s);
  while (auto c = it.next_back()) bwd.insert(bwd.begin(), *c);
  EXPECT_EQ(bwd, fwd);

  // Meeting in the middle.
  str::Chars both = str::chars(s);
  // Both ends consume the same iterator. Once a, z and the four-byte character are gone, as_str
  // shows the five bytes between them, which hold two characters.
  EXPECT_EQ(*both.next(), U'a');
  EXPECT_EQ(*both.next_back(), U'z');
  EXPECT_EQ(*both.next_back(), U'😀');
  EXPECT_EQ(std::string_view(both.as_str()), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(both.count(), 2u);

  std::vector<str::CharIndex> idx;
  for (auto ci : str::char_indices(s)) idx.push_back(ci);
  // Indices are byte offsets, not character counts: each is the previous offset plus the previous
  // character's length, as in 3 + 3 = 6.
  std::vector<str::CharIndex> want = {{0, U'a'}, {1, U'é'}, {3, U'€'}, {6, U'😀'}, {10, U'z'}};
  EXPECT_EQ(idx, want);
  str::CharIndices ri = str::char_indices(s);
  // From the back, the index is still where the character starts: 11 bytes less 1 gives 10, then
  // less 4 gives 6.
  EXPECT_EQ(*ri.next_back(), (str::CharIndex{10, U'z'}));
  EXPECT_EQ(*ri.next_back(), (str::CharIndex{6, U'😀'}));
}

}  // namespace
