/*
 * Checks fixed-capacity numbers of forty 32-bit digits, lowest digit first, along with the carry
 * and borrow primitives for single digits. Edge tests pin exact digits, sizes and debug text. Two
 * random tests with fixed seeds follow: one compares small operands with native 128-bit
 * arithmetic, the other checks larger ones through identities between different operations. The
 * large operands are themselves built by shifting and adding, so those tests rest on mul_pow2 and
 * add_small. The death tests match panic texts, mostly at the capacity limit.
 */
#include "zorv/core/num/bignum.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

using zorv_test::debug;

using zorv::u128;
using zorv::u32;
using zorv::u64;
using zorv::usize;
using zorv::num::Big32x40;
using zorv::num::bignum::FullOps;

namespace {

// The value of a number known to fit 128 bits.
u128 to_u128(const Big32x40& x) {
  // Digits above the fourth would be lost from the result, so they must be zero. The loop reads
  // base up to CAPACITY and ignores size. EXPECT is used because gtest's ASSERT macros need a void
  // function.
  for (usize i = 4; i < Big32x40::CAPACITY; ++i) EXPECT_EQ(x.base[i], 0u) << "digit " << i;
  u128 v = 0;
  for (usize i = 4; i > 0; --i) v = (v << 32) | x.base[i - 1];
  return v;
}

// ds[0] is the lowest digit. Each round shifts the number up one digit and adds the next lower
// one, so {5, 1} becomes 1 * 2^32 + 5. An empty vector gives zero.
Big32x40 from_digits(const std::vector<u32>& ds) {
  Big32x40 x = Big32x40::from_small(0);
  for (usize i = ds.size(); i > 0; --i) x.mul_pow2(32).add_small(ds[i - 1]);
  return x;
}

// A random number of `n` digits, with runs of all-ones and all-zero digits mixed
// in so that carries and borrows travel far.
Big32x40 random_big(std::mt19937_64& rng, usize n) {
  std::vector<u32> ds(n);
  for (auto& d : ds) {
    switch (rng() % 4) {
      case 0: d = 0; break;
      case 1: d = 0xffffffff; break;
      default: d = u32(rng());
    }
  }
  // A nonzero top digit makes the value really n digits long, and so never zero for n > 0. The
  // test on n keeps back() off an empty vector.
  if (n > 0 && ds.back() == 0) ds.back() = 1;
  return from_digits(ds);
}

}  // namespace

TEST(FullOps, DoubleWidthPrimitives) {
  using O32 = FullOps<u32>;
  EXPECT_EQ(O32::full_add(0xffffffff, 1, false), std::make_pair(true, u32(0)));
  // The sum is 2 * (2^32 - 1) + 1 = 2^33 - 1: a carry, with the low digit still all ones.
  EXPECT_EQ(O32::full_add(0xffffffff, 0xffffffff, true), std::make_pair(true, u32(0xffffffff)));
  EXPECT_EQ(O32::full_add(3, 4, true), std::make_pair(false, u32(8)));
  // The third argument is a carry added to the product: (2^32 - 1)^2 + (2^32 - 1) = (2^32 - 1) *
  // 2^32, so the high half is full and the low half zero.
  EXPECT_EQ(O32::full_mul(0xffffffff, 0xffffffff, 0xffffffff), std::make_pair(u32(0xffffffff), u32(0)));
  // With both addends at their maximum the total is exactly 2^64 - 1, so two digits hold the
  // result for all inputs.
  EXPECT_EQ(O32::full_mul_add(0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff),
            std::make_pair(u32(0xffffffff), u32(0xffffffff)));
  EXPECT_EQ(O32::full_div_rem(5, 7, 6), std::make_pair(u32((u64(6) << 32 | 5) / 7), u32((u64(6) << 32 | 5) % 7)));
  using O8 = FullOps<zorv::u8>;
  EXPECT_EQ(O8::full_add(200, 100, false), std::make_pair(true, zorv::u8(44)));
  EXPECT_EQ(O8::full_mul(255, 255, 255), std::make_pair(zorv::u8(255), zorv::u8(0)));
  // The last argument is the high digit of the dividend: 2 * 256 + 0 = 512, which gives quotient
  // 170 and remainder 2.
  EXPECT_EQ(O8::full_div_rem(0, 3, 2), std::make_pair(zorv::u8(512 / 3), zorv::u8(512 % 3)));
  using O16 = FullOps<zorv::u16>;
  EXPECT_EQ(O16::full_mul_add(0xffff, 2, 1, 1), std::make_pair(zorv::u16(2), zorv::u16(0)));
}

TEST(FullOpsDeathTest, DivisionChecks) {
  // A borrow of 0 is not below a divisor of 0 either, so this pins which of the two messages is
  // reported.
  EXPECT_DEATH(FullOps<u32>::full_div_rem(1, 0, 0), "attempt to divide by zero");
  // The high digit must be below the divisor, or the quotient would not fit one digit: (5 * 2^32 +
  // 1) / 5 is already 2^32.
  EXPECT_DEATH(FullOps<u32>::full_div_rem(1, 5, 5), "assertion failed: borrow < d");
}

TEST(Big32x40, ConstructionSizesAndDebug) {
  // Zero has two forms: from_u64 gives size 0 and from_small gives size 1. They must compare equal
  // and print alike.
  Big32x40 z64 = Big32x40::from_u64(0);
  Big32x40 z = Big32x40::from_small(0);
  EXPECT_EQ(z64.size, 0u);
  EXPECT_EQ(z64.bit_length(), 0u);
  EXPECT_TRUE(z64.is_zero());
  EXPECT_EQ(z.size, 1u);
  EXPECT_TRUE(z.is_zero());
  EXPECT_EQ(z, z64);
  EXPECT_EQ(debug(z64), "0x0");
  EXPECT_EQ(debug(z), "0x0");

  EXPECT_EQ(Big32x40::from_u64(0xffffffff).size, 1u);
  Big32x40 x = Big32x40::from_u64((u64(1) << 32) + 5);
  EXPECT_EQ(x.size, 2u);
  EXPECT_EQ(x.digits().len(), 2u);
  EXPECT_EQ(debug(x), "0x1_00000005");
  EXPECT_EQ(debug(Big32x40::from_u64(0xdeadbeefcafe)), "0xdead_beefcafe");
  EXPECT_EQ(x.bit_length(), 33u);
  EXPECT_EQ(x.get_bit(0), 1);
  EXPECT_EQ(x.get_bit(1), 0);
  EXPECT_EQ(x.get_bit(32), 1);
  // Bit 1279 is the last one within capacity (40 * 32 - 1). It lies above size 2 and still reads
  // as zero.
  EXPECT_EQ(x.get_bit(1279), 0);

  Big32x40 c = x.clone();
  // Equality ignores size, so the copied size needs its own check.
  EXPECT_EQ(c.size, x.size);
  EXPECT_EQ(c, x);
}

TEST(Big32x40, AddAndSubEdges) {
  // A carry out of the top digit raises size by one.
  Big32x40 a = Big32x40::from_u64(~u64(0));
  a.add(Big32x40::from_small(1));
  EXPECT_EQ(a.size, 3u);
  EXPECT_EQ(debug(a), "0x1_00000000_00000000");

  Big32x40 b = Big32x40::from_u64(~u64(0));
  b.add_small(1);
  EXPECT_EQ(b.size, 3u);
  EXPECT_EQ(to_u128(b), u128(1) << 64);
  Big32x40 z = Big32x40::from_u64(0);
  z.add_small(7);
  EXPECT_EQ(z.size, 1u);
  EXPECT_EQ(to_u128(z), 7u);

  // Equal numbers subtract to zero but keep the old size.
  Big32x40 c = Big32x40::from_u64(u64(1) << 40);
  c.sub(Big32x40::from_u64(u64(1) << 40));
  EXPECT_TRUE(c.is_zero());
  EXPECT_EQ(c.size, 2u);
  // Debug output follows size and so prints the leading zero digit, while bit_length follows the
  // value.
  EXPECT_EQ(debug(c), "0x0_00000000");
  EXPECT_EQ(c.bit_length(), 0u);

  // A borrow across many digits.
  Big32x40 d = Big32x40::from_small(1);
  // 2^320 has its single set bit in the eleventh digit. Subtracting one clears that digit and
  // fills the ten below it.
  d.mul_pow2(32 * 10);
  d.sub(Big32x40::from_small(1));
  EXPECT_EQ(d.size, 11u);
  EXPECT_EQ(d.bit_length(), 320u);
  for (usize i = 0; i < 10; ++i) EXPECT_EQ(d.base[i], 0xffffffffu);
}

TEST(Big32x40, MulPow2AndPow5Edges) {
  Big32x40 a = Big32x40::from_small(1);
  a.mul_pow2(32);
  EXPECT_EQ(a.size, 2u);
  EXPECT_EQ(a.base[0], 0u);
  EXPECT_EQ(a.base[1], 1u);
  Big32x40 b = Big32x40::from_small(1);
  // 33 is one whole digit plus one bit, while the shift by 32 above moves whole digits only.
  b.mul_pow2(33);
  EXPECT_EQ(b.size, 2u);
  EXPECT_EQ(b.base[1], 2u);
  Big32x40 top = Big32x40::from_small(1);
  top.mul_pow2(1279);
  EXPECT_EQ(top.size, 40u);
  EXPECT_EQ(top.bit_length(), 1280u);
  Big32x40 z = Big32x40::from_u64(0);
  z.mul_pow2(5);  // zero stays zero
  EXPECT_TRUE(z.is_zero());

  Big32x40 p13 = Big32x40::from_small(1);
  // 5^13 is the largest power of five that fits one digit; 5^14 needs a second.
  p13.mul_pow5(13);
  EXPECT_EQ(p13.size, 1u);
  EXPECT_EQ(p13.base[0], 1220703125u);
  Big32x40 p14 = Big32x40::from_small(1);
  p14.mul_pow5(14);
  EXPECT_EQ(p14.size, 2u);
  EXPECT_EQ(to_u128(p14), 6103515625u);
  Big32x40 p0 = Big32x40::from_small(9);
  p0.mul_pow5(0);
  EXPECT_EQ(to_u128(p0), 9u);
}

TEST(Big32x40, DivRemEdges) {
  // 10^20 / 3.
  Big32x40 x = Big32x40::from_small(1);
  x.mul_pow5(20).mul_pow2(20);
  Big32x40 q = Big32x40::from_small(0), r = Big32x40::from_small(0);
  x.div_rem(Big32x40::from_small(3), q, r);
  // The quotient is twenty threes, too large for a 64-bit literal, so it is put together from two
  // parts. It needs 65 bits, hence size 3 below.
  EXPECT_EQ(to_u128(q), u128(33333333333ull) * 1000000000u + 333333333u);
  EXPECT_EQ(to_u128(r), 1u);
  EXPECT_EQ(q.size, 3u);  // the highest set bit of the quotient decides its size
  EXPECT_EQ(r.size, 1u);

  Big32x40 y = Big32x40::from_small(1);
  y.mul_pow5(20).mul_pow2(20);
  // Unlike div_rem, this leaves the quotient in y itself and returns the remainder.
  EXPECT_EQ(y.div_rem_small(3), 1u);
  EXPECT_EQ(to_u128(y), u128(33333333333ull) * 1000000000u + 333333333u);
  EXPECT_EQ(y.size, 3u);

  // A dividend smaller than the divisor: zero quotient of size 1.
  Big32x40 s = Big32x40::from_small(5);
  // q and r still hold the previous results, so this also shows that div_rem replaces old contents
  // and shrinks the size of q from 3 to 1.
  s.div_rem(Big32x40::from_u64(u64(1) << 40), q, r);
  EXPECT_TRUE(q.is_zero());
  EXPECT_EQ(q.size, 1u);
  EXPECT_EQ(to_u128(r), 5u);
}

TEST(Big32x40, OrderingIgnoresSize) {
  Big32x40 a = Big32x40::from_small(7);
  Big32x40 b = Big32x40::from_u64(u64(1) << 40);
  b.sub(Big32x40::from_u64((u64(1) << 40) - 7));  // 7 with size 2
  EXPECT_EQ(b.size, 2u);
  EXPECT_EQ(a, b);
  EXPECT_TRUE((a <=> b) == 0);
  Big32x40 c = Big32x40::from_small(8);
  EXPECT_LT(b, c);
  EXPECT_GT(c, b);
  EXPECT_LT(Big32x40::from_u64(0xffffffff), Big32x40::from_u64(u64(1) << 32));
  EXPECT_NE(a, c);
}

// The operations against 128-bit arithmetic on random operands.
TEST(Big32x40, MatchesU128Arithmetic) {
  std::mt19937_64 rng(42);
  for (int iter = 0; iter < 20000; ++iter) {
    // The random shift varies the bit length, so short operands turn up as well as full ones.
    // Every expected result fits 128 bits: the largest product is below 2^128, and a shift of at
    // most 63 needs 127 bits.
    u64 a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
    u32 s = u32(rng() >> (rng() % 32));
    u32 sh = u32(rng() % 64);

    Big32x40 x = Big32x40::from_u64(a);
    x.add(Big32x40::from_u64(b));
    EXPECT_EQ(to_u128(x), u128(a) + b);

    Big32x40 m = Big32x40::from_u64(a);
    m.mul_small(s);
    EXPECT_EQ(to_u128(m), u128(a) * s);

    Big32x40 md = Big32x40::from_u64(a);
    Big32x40 bb = Big32x40::from_u64(b);
    md.mul_digits(bb.digits());
    EXPECT_EQ(to_u128(md), u128(a) * b);

    Big32x40 p = Big32x40::from_u64(a);
    p.mul_pow2(sh);
    EXPECT_EQ(to_u128(p), u128(a) << sh);

    Big32x40 t = Big32x40::from_u64(a);
    t.add_small(s);
    EXPECT_EQ(to_u128(t), u128(a) + s);

    // sub panics when the result would be negative, and the divisions below panic on a zero
    // divisor, hence the three guards.
    if (a >= b) {
      Big32x40 d = Big32x40::from_u64(a);
      d.sub(Big32x40::from_u64(b));
      EXPECT_EQ(to_u128(d), u128(a - b));
    }
    if (s > 0) {
      Big32x40 dv = Big32x40::from_u64(a);
      u32 rem = dv.div_rem_small(s);
      EXPECT_EQ(to_u128(dv), u128(a / s));
      EXPECT_EQ(rem, a % s);
    }
    if (b > 0) {
      Big32x40 q = Big32x40::from_small(0), r = Big32x40::from_small(0);
      Big32x40::from_u64(a).div_rem(Big32x40::from_u64(b), q, r);
      EXPECT_EQ(to_u128(q), u128(a / b));
      EXPECT_EQ(to_u128(r), u128(a % b));
    }
    EXPECT_EQ(Big32x40::from_u64(a) < Big32x40::from_u64(b), a < b);
    EXPECT_EQ(Big32x40::from_u64(a).bit_length(), usize(64 - std::countl_zero(a)));
  }
}

// Identities between independent paths on numbers of up to 20 digits.
TEST(Big32x40, LargeOperandIdentities) {
  std::mt19937_64 rng(7);
  for (int iter = 0; iter < 2000; ++iter) {
    Big32x40 a = random_big(rng, 1 + rng() % 20);
    // At most 20 and 19 digits give a product of at most 39, which leaves room for the a added to
    // it later.
    Big32x40 b = random_big(rng, 1 + rng() % 19);

    // (a + b) - b == a, and the sum is at least as large as both.
    Big32x40 s = a.clone();
    s.add(b);
    EXPECT_GE(s, a);
    EXPECT_GE(s, b);
    s.sub(b);
    EXPECT_EQ(s, a);

    // The schoolbook product equals a sum of shifted single-digit products, in
    // either operand order.
    Big32x40 prod = a.clone();
    prod.mul_digits(b.digits());
    Big32x40 ref = Big32x40::from_small(0);
    // Works from the top digit of b down, shifting the sum so far by one digit before adding a
    // times the next digit.
    for (usize j = b.size; j > 0; --j) {
      ref.mul_pow2(32);
      Big32x40 row = a.clone();
      row.mul_small(b.base[j - 1]);
      ref.add(row);
    }
    EXPECT_EQ(prod, ref) << debug(a) << " * " << debug(b);
    Big32x40 prod2 = b.clone();
    prod2.mul_digits(a.digits());
    EXPECT_EQ(prod2, prod);

    // q * d + r == prod, r < d.
    Big32x40 q = Big32x40::from_small(0), r = Big32x40::from_small(0);
    prod.add(a);  // make the remainder nonzero in general
    prod.div_rem(b, q, r);
    // Without this bound the identity below would also accept a quotient that is too small with a
    // remainder that is too large.
    EXPECT_LT(r, b);
    Big32x40 back = q.clone();
    back.mul_digits(b.digits());
    back.add(r);
    EXPECT_EQ(back, prod);

    // Powers of two and five against repeated doubling and multiplication by 5.
    usize e = rng() % 200;
    Big32x40 p2 = a.clone();
    p2.mul_pow2(e);
    Big32x40 d2 = a.clone();
    for (usize i = 0; i < e; ++i) d2.add(d2.clone());
    EXPECT_EQ(p2, d2);
    Big32x40 p5 = a.clone();
    p5.mul_pow5(e);
    Big32x40 m5 = a.clone();
    for (usize i = 0; i < e; ++i) m5.mul_small(5);
    EXPECT_EQ(p5, m5);

    // Division by one digit against the long division.
    u32 v = u32(rng()) | 1;
    Big32x40 dv = prod.clone();
    u32 rem = dv.div_rem_small(v);
    prod.div_rem(Big32x40::from_small(v), q, r);
    EXPECT_EQ(dv, q);
    EXPECT_EQ(r, Big32x40::from_small(rem));
  }
}

TEST(Big32x40DeathTest, Panics) {
  // Line and column are matched as any digits, so moving code in the implementation does not break
  // these tests.
  const char* at = "', zorv/core/num/bignum:[0-9]+:[0-9]+";
  auto msg = [&](const char* m) { return std::string("panicked at '") + m + at; };
  EXPECT_DEATH(Big32x40::from_small(1).sub(Big32x40::from_small(2)), msg("assertion failed: noborrow"));
  EXPECT_DEATH(Big32x40::from_small(1).mul_pow2(1280), msg("assertion failed: digits < 40"));
  // q and r are declared separately because braces do not shield commas from the preprocessor: a
  // joint declaration would split the macro argument.
  EXPECT_DEATH(
      {
        Big32x40 q = Big32x40::from_small(0);
        Big32x40 r = Big32x40::from_small(0);
        Big32x40::from_small(1).div_rem(Big32x40::from_u64(0), q, r);
      },
      msg("assertion failed: !d.is_zero\\(\\)"));
  EXPECT_DEATH(Big32x40::from_small(1).div_rem_small(0), msg("assertion failed: other > 0"));
  EXPECT_DEATH(Big32x40::from_small(1).get_bit(1280), msg("index out of bounds: the len is 40 but the index is 40"));
  // Carries into a 41st digit.
  EXPECT_DEATH(Big32x40::from_small(1).mul_pow2(1279).mul_small(2),
               msg("index out of bounds: the len is 40 but the index is 40"));
  // A one-bit shift passes the digits < 40 check, so it is the bit carried out of digit 39 that
  // hits the array bound.
  EXPECT_DEATH(Big32x40::from_small(1).mul_pow2(1279).mul_pow2(1),
               msg("index out of bounds: the len is 40 but the index is 40"));
  EXPECT_DEATH(
      {
        Big32x40 x = Big32x40::from_small(1);
        x.mul_pow2(1279);
        x.add(x.clone());
      },
      msg("index out of bounds: the len is 40 but the index is 40"));
  EXPECT_DEATH(
      {
        Big32x40 x = Big32x40::from_small(0);
        x.mul_pow2(1279).sub(Big32x40::from_small(1));
      },
      msg("assertion failed: noborrow"));
  // Builds 2^1280 - 1, all 40 digits full: 2^1247 - 1 is doubled and incremented to 39 full
  // digits, then moved up one digit and filled at the bottom. The last add_small must carry
  // through every digit and out of the top.
  EXPECT_DEATH(
      {
        Big32x40 x = Big32x40::from_small(1);
        x.mul_pow2(32 * 39 - 1);
        x.sub(Big32x40::from_small(1)).mul_pow2(1).add_small(1).mul_pow2(32).add_small(0xffffffff).add_small(1);
      },
      msg("index out of bounds: the len is 40 but the index is 40"));
  EXPECT_DEATH(
      {
        Big32x40 x = Big32x40::from_small(1);
        x.mul_pow2(640);  // 21 digits
        x.mul_digits(x.clone().digits());
      },
      msg("index out of bounds: the len is 40 but the index is 40"));
}
