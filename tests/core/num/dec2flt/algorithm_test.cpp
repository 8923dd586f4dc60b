// The power-of-ten table and the ratio set-up of the slow path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/num/dec2flt/support.hpp"
#include "zorv/core/num/dec2flt/algorithm.hpp"
#include "zorv/core/num/dec2flt/num.hpp"

using namespace dec2flt_test;

TEST(Dec2fltAlgorithm, PowerOfTenTable) {
  using d2f::algorithm::power_of_ten;
  EXPECT_EQ(power_of_ten(0), (Fp{0x8000000000000000ULL, -63}));
  EXPECT_EQ(power_of_ten(1), (Fp{0xa000000000000000ULL, -60}));
  EXPECT_EQ(power_of_ten(-305), (Fp{0xe0b62e2929aba83cULL, -1077}));
  EXPECT_EQ(power_of_ten(305), (Fp{0x91d28b7416cdd27eULL, 950}));
  // Up to 10^38 the exact power fits 128 bits: the entry is it rounded to 64 bits.
  u128 p = 1;
  for (int e = 0; e <= 38; ++e, p *= 10) {
    const int len = 128 - (u64(p >> 64) ? __builtin_clzll(u64(p >> 64)) : 64 + __builtin_clzll(u64(p)));
    u128 f = len > 64 ? p >> (len - 64) : p << (64 - len);
    int x = len - 64;
    if (len > 64) {
      const u128 rest = p & ((u128(1) << (len - 64)) - 1), half = u128(1) << (len - 65);
      if (rest > half || (rest == half && (f & 1))) ++f;
      if (f >> 64) {
        f >>= 1;
        ++x;
      }
    }
    EXPECT_EQ(power_of_ten(i16(e)), (Fp{u64(f), i16(x)})) << e;
  }
  // Every entry is normalized and 10^(e+1) / 10^e is 10 to within the rounding.
  for (int e = -305; e < 305; ++e) {
    const Fp a = power_of_ten(i16(e)), b = power_of_ten(i16(e + 1));
    ASSERT_GE(a.f, u64(1) << 63);
    const long double ratio = std::ldexp((long double)b.f / (long double)a.f, b.e - a.e);
    ASSERT_NEAR((double)ratio, 10.0, 1e-15) << e;
  }
}

// make_ratio in its four sign cases: the ratio is right and no common power of two is
// left over.
TEST(Dec2fltAlgorithm, MakeRatio) {
  struct Case {
    u64 x, y;
    i16 e, k;
  };
  const Case cases[] = {{3, 7, 5, 3}, {3, 7, 3, 5}, {3, 7, 4, -2}, {3, 7, -4, 2}, {3, 7, -4, -6}, {3, 7, -6, -4},
                        {1, 1, 0, 0}, {9, 1, 20, -30}, {5, 3, -25, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.e << " " << c.k);
    Big32x40 x = Big32x40::from_u64(c.x), y = Big32x40::from_u64(c.y);
    d2f::algorithm::make_ratio(x, y, c.e, c.k);
    // x' * y * 2^k = y' * x * 10^e, both sides brought to integers.
    Big32x40 lhs = x.clone(), rhs = y.clone();
    Big32x40 xs = Big32x40::from_u64(c.x), ys = Big32x40::from_u64(c.y);
    lhs.mul_digits(ys.digits());
    rhs.mul_digits(xs.digits());
    if (c.k >= 0) lhs.mul_pow2(usize(c.k));
    else rhs.mul_pow2(usize(-c.k));
    if (c.e >= 0) rhs.mul_pow5(usize(c.e)).mul_pow2(usize(c.e));
    else lhs.mul_pow5(usize(-c.e)).mul_pow2(usize(-c.e));
    EXPECT_EQ(lhs, rhs);
    // Both started odd, so the common powers of two are gone when one side is odd.
    EXPECT_FALSE(x.get_bit(0) == 0 && y.get_bit(0) == 0);
  }
  // e >= 0, k >= 0: x = 3 * 5^5 * 2^(5-3), y = 7.
  Big32x40 x = Big32x40::from_small(3), y = Big32x40::from_small(7);
  d2f::algorithm::make_ratio(x, y, 5, 3);
  EXPECT_EQ(d2f::num::to_u64(x), 3u * 3125u * 4u);
  EXPECT_EQ(d2f::num::to_u64(y), 7u);
}

TEST(Dec2fltAlgorithmDeathTest, PowerOfTenBounds) {
  using d2f::algorithm::power_of_ten;
  EXPECT_DEATH(power_of_ten(-306), "panicked at 'assertion failed: e >= table::MIN_E', zorv/core/num/dec2flt/algorithm:");
  EXPECT_DEATH(power_of_ten(306), "index out of bounds: the len is 611 but the index is 611");
}
