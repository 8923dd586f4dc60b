// The big-integer helpers of float parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/num/dec2flt/support.hpp"
#include "zorv/core/num/dec2flt/num.hpp"
#include "zorv/core/num/dec2flt/rawfp.hpp"

using namespace dec2flt_test;

TEST(Dec2fltNum, BigIntegerHelpers) {
  using namespace d2f::num;
  // Both digit runs are read as one number: 10 and 9 digits join into a 19-digit value. Empty runs
  // and runs of zeros give 0.
  EXPECT_EQ(to_u64(digits_to_big(bytes("1234567890"), bytes("123456789"))), 1234567890123456789ULL);
  EXPECT_EQ(to_u64(digits_to_big(bytes("000"), bytes(""))), 0u);
  EXPECT_EQ(to_u64(digits_to_big(bytes(""), bytes(""))), 0u);
  // 40 digits: 10^39 + 1 needs 130 bits.
  const Big32x40 x = digits_to_big(bytes("1000000000000000000"), bytes("000000000000000000001"));
  // Builds the expected value by another route: 1 * 5^39 * 2^39 = 10^39, plus the final 1.
  Big32x40 expect = Big32x40::from_small(1);
  expect.mul_pow5(39).mul_pow2(39).add_small(1);
  EXPECT_EQ(x, expect);

  // The highest set bit is bit 62, a bit length of 63, so to_u64 accepts the value.
  EXPECT_EQ(to_u64(big((u128(1) << 62) + 5)), (u64(1) << 62) + 5);

  const Big32x40 v = big((u128(0xDEADBEEFCAFEBABEULL) << 64) | 0x0123456789ABCDEFULL);
  EXPECT_EQ(get_bits(v, 0, 64), 0x0123456789ABCDEFULL);
  EXPECT_EQ(get_bits(v, 64, 128), 0xDEADBEEFCAFEBABEULL);
  // The end is exclusive and the range straddles both words: the low word's top nibble 0 lies
  // under the high word's low byte 0xBE.
  EXPECT_EQ(get_bits(v, 60, 72), 0xBE0u);
  EXPECT_EQ(get_bits(v, 4, 4), 0u);
  // A range may run past the top of the value: bits 120 to 127 hold 0xDE and those above read as
  // zero.
  EXPECT_EQ(get_bits(v, 120, 184), 0xDEu);

  // 0b1100: nothing below bit 2 is set.
  const Big32x40 twelve = Big32x40::from_small(12);
  EXPECT_EQ(compare_with_half_ulp(twelve, 0), std::strong_ordering::less);
  EXPECT_EQ(compare_with_half_ulp(twelve, 2), std::strong_ordering::less);
  // The low three bits are 0b100, exactly half of 2^3. With four bits, 0b1100 = 12 exceeds the
  // half, 8.
  EXPECT_EQ(compare_with_half_ulp(twelve, 3), std::strong_ordering::equal);
  EXPECT_EQ(compare_with_half_ulp(twelve, 4), std::strong_ordering::greater);
  // The half bit and a set bit far below it, across digits.
  const Big32x40 far = big((u128(1) << 99) | 1);
  EXPECT_EQ(compare_with_half_ulp(far, 100), std::strong_ordering::greater);
  EXPECT_EQ(compare_with_half_ulp(big(u128(1) << 99), 100), std::strong_ordering::equal);
  EXPECT_EQ(compare_with_half_ulp(big(u128(1) << 99), 101), std::strong_ordering::less);
}

TEST(Dec2fltNumDeathTest, Contracts) {
  using namespace d2f::num;
  EXPECT_DEATH(to_u64(big(u128(1) << 64)), "panicked at 'assertion failed: x.bit_length\\(\\) < 64', zorv/core/num/dec2flt/num:");
  // A width of 65 bits cannot fit the u64 result.
  EXPECT_DEATH(get_bits(Big32x40::from_small(1), 0, 65),
               "panicked at 'assertion failed: end - start <= 64', zorv/core/num/dec2flt/num:");
  EXPECT_DEATH(d2f::rawfp::big_to_fp(Big32x40::from_small(0)),
               "panicked at 'big_to_fp: unexpectedly, input is zero', zorv/core/num/dec2flt/rawfp:");
}
