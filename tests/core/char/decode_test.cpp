// Decoding UTF-16: pairs, lone surrogates, the look-ahead, and random round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/char/decode.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/iter.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// The decoded items as text: characters as themselves, errors as <code>.
std::string decode_all(const std::vector<u16>& units) {
  std::string out;
  for (const char_::DecodeUtf16Item& r : char_::decode_utf16(units)) {
    if (r.is_ok()) {
      char buf[4];
      // The encoder fills buf and returns the byte count before append reads either, so the single
      // call is enough.
      out.append(buf, str::encode_utf8(r.value(), buf));
    } else {
      // An error shows the offending unit in hexadecimal, so a lone 0xD83D appears as <d83d> and
      // cannot be mistaken for decoded text.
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
  // The first two units form the highest pair, U+10FFFF; E000 and D7FF lie just outside the
  // surrogate range and each stand alone.
  EXPECT_EQ(decode_all({0xDBFF, 0xDFFF, 0xE000, 0xD7FF}), "\xF4\x8F\xBF\xBF\xEE\x80\x80\xED\x9F\xBF");
  EXPECT_EQ(decode_all({}), "");

  char_::DecodeUtf16Error e(0xDE00);
  EXPECT_EQ(display(e), "unpaired surrogate found: de00");
  EXPECT_EQ(debug(e), "DecodeUtf16Error { code: 56832 }");
  EXPECT_EQ(std::string_view(e.description()), "unpaired surrogate found");
}

TEST(DecodeUtf16, RandomTextRoundTripsThroughUtf16) {
  // The fixed seed lets a failing text be met again on the next run of the same build.
  std::mt19937 rng(7);
  for (int iter = 0; iter < 2000; ++iter) {
    std::u32string chars;
    // Lengths run from 0 to 19, so empty text is tried too.
    size_t n = rng() % 20;
    for (size_t k = 0; k < n; ++k) {
      u32 c;
      // Roughly half the draws are ASCII and the rest span all of Unicode. Surrogates are drawn
      // again, since they are not characters and could not make the round trip.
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
        // Taking off 0x10000 leaves at most 20 bits, ten for each unit. U+10437 leaves 0x437,
        // whose upper part 1 gives D801 and whose lower part 0x37 gives DC37.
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
    // Decodes the same units straight into an owned string, so both decoders are held to the same
    // source text.
    auto s = String::from_utf16(Slice<const u16>(units.data(), units.size()));
    ASSERT_TRUE(s.is_ok());
    ASSERT_EQ(std::string_view(s.value().as_str()), utf8);
  }
}

}  // namespace
