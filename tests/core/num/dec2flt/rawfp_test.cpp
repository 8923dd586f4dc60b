// Rounding a big integer to a float's precision, and the float-format access.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/num/dec2flt/support.hpp"
#include "zorv/core/num/dec2flt/rawfp.hpp"

using namespace dec2flt_test;

TEST(Dec2fltRawfp, BigToFpRounding) {
  using d2f::rawfp::big_to_fp;
  // The smallest value needing 65 bits. Values from here up to 2^65 - 1 lose one bit, so a dropped
  // 1 is exactly half; from 2^65 on two bits go, and a remainder of 1 or 3 falls on either side of
  // the half, 2.
  const u128 two64 = u128(1) << 64;
  EXPECT_EQ(big_to_fp(big(two64 + 1)), (Fp{u64(1) << 63, 1}));             // exactly half, even kept
  EXPECT_EQ(big_to_fp(big(two64 + 3)), (Fp{(u64(1) << 63) + 2, 1}));       // exactly half, odd kept
  EXPECT_EQ(big_to_fp(big(2 * two64 + 1)), (Fp{u64(1) << 63, 2}));         // below half
  EXPECT_EQ(big_to_fp(big(2 * two64 + 3)), (Fp{(u64(1) << 63) + 1, 2}));   // above half
  // All 64 bits fit, so nothing is dropped and the exponent stays 0.
  EXPECT_EQ(big_to_fp(big(two64 - 1)), (Fp{~u64(0), 0}));
  EXPECT_EQ(big_to_fp(Big32x40::from_small(1)), (Fp{u64(1) << 63, -63}));  // normalized
  // Rounding up out of 64 bits: 2^65 - 1 is 64 ones and a dropped one (greater).
  EXPECT_EQ(big_to_fp(big(2 * two64 - 1)), (Fp{u64(1) << 63, 2}));
}

TEST(Dec2fltRawfp, FormatAccess) {
  using d2f::rawfp::FpCategory;
  using D = d2f::rawfp::RawFloat<double>;
  using F = d2f::rawfp::RawFloat<float>;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(D::classify(0.0), FpCategory::Zero);
  // The sign plays no part in the category, here or for -inf below.
  EXPECT_EQ(D::classify(-0.0), FpCategory::Zero);
  EXPECT_EQ(D::classify(4.9e-324), FpCategory::Subnormal);
  EXPECT_EQ(D::classify(1.0), FpCategory::Normal);
  EXPECT_EQ(D::classify(-inf), FpCategory::Infinite);
  EXPECT_EQ(D::classify(std::nan("")), FpCategory::Nan);
  EXPECT_EQ(F::classify(1e-45f), FpCategory::Subnormal);
  EXPECT_EQ(debug(FpCategory::Subnormal), "Subnormal");

  // The fields are significand, exponent and sign, with value = sign * significand * 2^exponent:
  // 2^52 * 2^-52 = 1.
  EXPECT_EQ(D::integer_decode(1.0), (d2f::rawfp::IntegerDecoded{u64(1) << 52, -52, 1}));
  EXPECT_EQ(D::integer_decode(-0.5), (d2f::rawfp::IntegerDecoded{u64(1) << 52, -53, -1}));
  // A subnormal has no hidden bit, and its fraction comes back doubled: the smallest one, 2^-1074,
  // is 2 * 2^-1075.
  EXPECT_EQ(D::integer_decode(4.9e-324), (d2f::rawfp::IntegerDecoded{2, -1075, 1}));
  EXPECT_EQ(F::integer_decode(1.0f), (d2f::rawfp::IntegerDecoded{u64(1) << 23, -23, 1}));
  EXPECT_EQ(F::integer_decode(1e-45f), (d2f::rawfp::IntegerDecoded{2, -150, 1}));
  EXPECT_EQ(D::unpack(0.5), (d2f::rawfp::Unpacked{u64(1) << 52, -53}));
  EXPECT_EQ(debug(D::unpack(0.5)), "Unpacked { sig: 4503599627370496, k: -53 }");

  EXPECT_EQ(D::to_bits(1.0), 0x3FF0000000000000ULL);
  EXPECT_EQ(F::from_bits(0x3F800000u), 1.0f);
  // 2^53 + 1 lies midway between 2^53 and 2^53 + 2, and 2^53 + 3 midway between + 2 and + 4. Both
  // go to the neighbour with the even significand.
  EXPECT_EQ(D::from_int((u64(1) << 53) + 1), double(u64(1) << 53));  // ties to even
  EXPECT_EQ(D::from_int((u64(1) << 53) + 3), double((u64(1) << 53) + 4));
  EXPECT_EQ(F::from_int(16777217), 16777216.0f);
  double p = 1;
  // Repeated multiplication is a fair reference because 10^22 is still exact in a double: 5^22 is
  // below 2^53. The last step's 10^23 is never compared.
  for (usize i = 0; i <= 22; ++i, p *= 10) EXPECT_EQ(D::short_fast_pow10(i), p);
  float q = 1;
  // The same holds for float up to 10^10, as 5^10 = 9765625 is below 2^24.
  for (usize i = 0; i <= 10; ++i, q *= 10) EXPECT_EQ(F::short_fast_pow10(i), q);
}

TEST(Dec2fltRawfpDeathTest, ShortFastPow10Bounds) {
  using D = d2f::rawfp::RawFloat<double>;
  using F = d2f::rawfp::RawFloat<float>;
  EXPECT_DEATH(D::short_fast_pow10(23), "index out of bounds: the len is 23 but the index is 23");
  EXPECT_DEATH(F::short_fast_pow10(11), "index out of bounds: the len is 11 but the index is 11");
}
