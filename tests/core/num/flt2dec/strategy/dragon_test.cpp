/*
 * Tests the big-integer helpers and argument checks of Dragon against simpler arithmetic. The
 * power tables and mul_pow10 must equal products built from powers of 5 and 2, and
 * div_by_twice_pow10 must give the quotient of a full long division. The death tests break one
 * precondition per call and match both the failure message and the source file it names.
 */
#include "zorv/core/num/flt2dec/strategy/dragon.hpp"

#include <gtest/gtest.h>

#include <random>

#include "zorv/core/num/bignum.hpp"

using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::num::Big32x40;
namespace dragon = zorv::flt2dec::strategy::dragon;

namespace {
Big32x40 digits_of(const u32* d, usize n) {
  Big32x40 x = Big32x40::from_small(0);
  // d[0] is the least significant word, so the fold starts at the top: {a, b} gives b * 2^32 + a.
  for (usize i = n; i > 0; --i) x.mul_pow2(32).add_small(d[i - 1]);
  return x;
}
Big32x40 pow10(usize n) {
  Big32x40 x = Big32x40::from_small(1);
  x.mul_pow5(n).mul_pow2(n);
  return x;
}
}  // namespace

TEST(Dragon, Tables) {
  for (usize i = 0; i < 10; ++i) {
    EXPECT_EQ(Big32x40::from_small(dragon::POW10[i]), pow10(i));
    EXPECT_EQ(Big32x40::from_small(dragon::TWOPOW10[i]), pow10(i).mul_small(2));
  }
  EXPECT_EQ(digits_of(dragon::POW10TO16, 2), pow10(16));
  EXPECT_EQ(digits_of(dragon::POW10TO32, 4), pow10(32));
  EXPECT_EQ(digits_of(dragon::POW10TO64, 7), pow10(64));
  EXPECT_EQ(digits_of(dragon::POW10TO128, 14), pow10(128));
  EXPECT_EQ(digits_of(dragon::POW10TO256, 27), pow10(256));
}

TEST(Dragon, MulPow10AndDivByTwicePow10) {
  std::mt19937_64 rng(11);
  // 10^370 still leaves room for the digits of the schoolbook product.
  for (usize n = 0; n <= 370; ++n) {
    // High powers get a start of at most 1000: at n = 370 a 64-bit start could need 1294 bits,
    // against 1240 for 1000.
    u64 start = n < 340 ? rng() : 1 + rng() % 1000;
    Big32x40 x = Big32x40::from_u64(start);
    dragon::mul_pow10(x, n);
    Big32x40 ref = Big32x40::from_u64(start);
    ref.mul_pow5(n).mul_pow2(n);
    EXPECT_EQ(x, ref) << n;

    // floor(x / (2 10^n)) against the long division.
    Big32x40 num = Big32x40::from_u64(rng() | 1);
    num.mul_pow2(1 + rng() % 1200);
    Big32x40 q = Big32x40::from_small(0);
    Big32x40 r = Big32x40::from_small(0);
    // The long division has to run first, since div_by_twice_pow10 leaves its quotient in num
    // itself.
    num.div_rem(pow10(n).mul_small(2), q, r);
    dragon::div_by_twice_pow10(num, n);
    EXPECT_EQ(num, q) << n;
  }
}

TEST(DragonDeathTest, Contracts) {
  u8 buf[17];
  const std::string at = "', zorv/core/num/flt2dec/strategy/dragon:";
  EXPECT_DEATH(
      {
        Big32x40 x = Big32x40::from_small(1);
        dragon::mul_pow10(x, 512);
      },
      "assertion failed: n < 512" + at);
  using zorv::flt2dec::decoder::Decoded;
  EXPECT_DEATH((void)dragon::format_shortest(Decoded{100, 1, 1, 0, true}, zorv::Slice<u8>(buf, 16)),
               "assertion failed: buf.len\\(\\) >= MAX_SIG_DIGITS" + at);
  EXPECT_DEATH((void)dragon::format_exact(Decoded{100, 0, 1, 0, true}, zorv::Slice<u8>(buf), 0),
               "assertion failed: d.minus > 0" + at);
  // The lower end of the interval would be 5 - 6, which an unsigned mantissa cannot hold.
  EXPECT_DEATH((void)dragon::format_shortest(Decoded{5, 6, 1, 0, true}, zorv::Slice<u8>(buf)),
               "assertion failed: d.mant.checked_sub\\(d.minus\\).is_some\\(\\)" + at);
}
