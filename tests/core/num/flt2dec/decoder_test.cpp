/*
 * Checks how a float or double is split into a sign, a class and, for finite nonzero values, the
 * integers mant, minus, plus and exp. The value is mant * 2^exp, and the numbers that round to it
 * lie between (mant - minus) * 2^exp and (mant + plus) * 2^exp, with inclusive telling whether the
 * ends count. Hand-computed tables pin classes and fields at the edges of both formats; seeded
 * random bit patterns then test the same fields against the neighbours found by nextafter.
 */
#include "zorv/core/num/flt2dec/decoder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

using zorv_test::debug;

using zorv::i16;
using zorv::u64;
using zorv::flt2dec::decoder::decode;
using zorv::flt2dec::decoder::Decoded;
using zorv::flt2dec::decoder::FullDecoded;

TEST(Decoder, Classes) {
  using Kind = FullDecoded::Kind;
  struct Case {
    double v;
    bool negative;
    Kind kind;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, false, Kind::Zero},
      {-0.0, true, Kind::Zero},
      {inf, false, Kind::Infinite},
      {-inf, true, Kind::Infinite},
      {std::numeric_limits<double>::quiet_NaN(), false, Kind::Nan},
      {-std::numeric_limits<double>::quiet_NaN(), true, Kind::Nan},
      {std::bit_cast<double>(u64(0x7ff0000000000001)), false, Kind::Nan},
      {-1.5, true, Kind::Finite},
  };
  for (const Case& c : cases) {
    auto r = decode(c.v);
    EXPECT_EQ(r.negative, c.negative) << c.v;
    EXPECT_EQ(r.full.kind(), c.kind) << c.v;
    // Narrowing keeps the sign and class of each value in the table, -1.5 being exact in both
    // types, so one expectation serves both widths.
    auto f = decode(float(c.v));
    EXPECT_EQ(f.negative, c.negative) << c.v;
    EXPECT_EQ(f.full.kind(), c.kind) << c.v;
  }
  EXPECT_EQ(debug(FullDecoded::Nan()), "Nan");
  EXPECT_EQ(debug(decode(1.0).full),
            "Finite(Decoded { mant: 18014398509481984, minus: 1, plus: 2, exp: -54, inclusive: true })");
}

TEST(Decoder, FiniteFields) {
  struct Case {
    double v;
    Decoded d;
  };
  // The mantissa is doubled so that half a gap is a whole number: 1.0 + 2^-52 is (2^52 + 1) *
  // 2^-52, stored as twice that mantissa at exponent -53. The undoubled mantissa is odd, so
  // inclusive is false.
  const Case cases[] = {
      // The smallest mantissa of a binade: the gap below is half the gap above.
      {1.0, {u64(1) << 54, 1, 2, -54, true}},
      {std::numeric_limits<double>::min(), {u64(1) << 54, 1, 2, -1076, true}},
      {0.1, {0x1999999999999a << 1, 1, 1, -57, true}},
      {1.0 + 0x1p-52, {((u64(1) << 52) + 1) << 1, 1, 1, -53, false}},
      {std::numeric_limits<double>::max(), {((u64(1) << 53) - 1) << 1, 1, 1, 970, false}},
      // Subnormals: m = F << 1 at the fixed exponent; ties go to the even F.
      {std::numeric_limits<double>::denorm_min(), {2, 1, 1, -1075, false}},
      {2 * std::numeric_limits<double>::denorm_min(), {4, 1, 1, -1075, true}},
      {std::bit_cast<double>(u64(0x000fffffffffffff)), {0x000fffffffffffff << 1, 1, 1, -1075, false}},
  };
  for (const Case& c : cases) {
    auto r = decode(c.v);
    ASSERT_TRUE(r.full.is_finite()) << c.v;
    EXPECT_EQ(r.full.finite(), c.d) << c.v << " " << debug(r.full);
  }

  struct FloatCase {
    float v;
    Decoded d;
  };
  const FloatCase fcases[] = {
      {1.0f, {u64(1) << 25, 1, 2, -25, true}},
      {std::numeric_limits<float>::max(), {((u64(1) << 24) - 1) << 1, 1, 1, 103, false}},
      {std::numeric_limits<float>::denorm_min(), {2, 1, 1, -150, false}},
      {std::numeric_limits<float>::min(), {u64(1) << 25, 1, 2, -151, true}},
  };
  for (const FloatCase& c : fcases) {
    auto r = decode(c.v);
    ASSERT_TRUE(r.full.is_finite()) << c.v;
    EXPECT_EQ(r.full.finite(), c.d) << c.v << " " << debug(r.full);
  }
}

// For random values: mant * 2^exp is the value, and the interval ends are exactly
// the midpoints to the neighbouring floats (computed exactly in long double).
TEST(Decoder, IntervalIsTheRoundingInterval) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 100000; ++i) {
    double v = std::bit_cast<double>(rng() & 0x7fffffffffffffff);
    // The largest double has infinity above it and so no upper midpoint; zero, infinities and NaN
    // do not decode as Finite.
    if (!std::isfinite(std::nextafter(v, INFINITY)) || v == 0) continue;
    const Decoded d = decode(v).full.finite();
    EXPECT_EQ(std::ldexp((long double)d.mant, d.exp), (long double)v);
    // The sum of two neighbours is twice their midpoint, hence exp + 1 below. For 1.0 the upper
    // sum is 2 + 2^-52 = (2^54 + 2) * 2^-53 and the lower one 2 - 2^-53 = (2^54 - 1) * 2^-53.
    long double up = (long double)v + (long double)std::nextafter(v, INFINITY);
    long double down = (long double)v + (long double)std::nextafter(v, 0.0);
    EXPECT_EQ(std::ldexp((long double)(d.mant + d.plus), d.exp + 1), up) << v;
    EXPECT_EQ(std::ldexp((long double)(d.mant - d.minus), d.exp + 1), down) << v;
    EXPECT_EQ(d.inclusive, (std::bit_cast<u64>(v) & 1) == 0);

    float f = std::bit_cast<float>(zorv::u32(rng()) & 0x7fffffff);
    if (!std::isfinite(std::nextafter(f, INFINITY)) || f == 0) continue;
    const Decoded g = decode(f).full.finite();
    EXPECT_EQ(std::ldexp((double)g.mant, g.exp), (double)f);
    // A double holds the sum of two neighbouring floats exactly, so long double is not needed
    // here.
    double fup = (double)f + (double)std::nextafter(f, INFINITY);
    double fdown = (double)f + (double)std::nextafter(f, 0.0f);
    EXPECT_EQ(std::ldexp((double)(g.mant + g.plus), g.exp + 1), fup) << f;
    EXPECT_EQ(std::ldexp((double)(g.mant - g.minus), g.exp + 1), fdown) << f;
  }
}
