/*
 * Tests Grisu from its parts up to finished digits. The cached powers of ten are compared with
 * exact big integers, then the choice of a power, the decimal exponent estimate and the carry in
 * round_up are checked alone. The edge-case tables run Grisu and Dragon on the same inputs and
 * expect identical digits and k, where a result means 0.digits * 10^k. The death tests at the end
 * fix the preconditions and the messages given when they fail.
 */
#include "zorv/core/num/flt2dec/strategy/grisu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/core/num/flt2dec/support.hpp"
#include "zorv/core/num/bignum.hpp"
#include "zorv/core/num/flt2dec/strategy/dragon.hpp"

using namespace flt2dec_test;
using zorv::i32;
using zorv::u32;
using zorv::u64;
using zorv::num::Big32x40;
namespace grisu = zorv::flt2dec::strategy::grisu;
namespace dragon = zorv::flt2dec::strategy::dragon;
using zorv::flt2dec::decoder::Decoded;

namespace {

// 10^k * 2^s as a big integer (k, s >= 0).
Big32x40 pow10_pow2(int k, int s) {
  // 10^k is 5^k * 2^k, so the two powers of 2 merge into one shift by k + s.
  Big32x40 x = Big32x40::from_small(1);
  x.mul_pow5(usize(k)).mul_pow2(usize(k + s));
  return x;
}

// Sign of mant * 2^exp - 10^k, exactly.
int compare_with_pow10(u64 mant, int exp, int k) {
  Big32x40 lhs = Big32x40::from_u64(mant);
  Big32x40 rhs = Big32x40::from_small(1);
  // A negative exponent becomes a factor on the other side, which keeps both sides whole. For 1 *
  // 2^-1 against 10^-1, lhs becomes 10 and rhs 2, so the result is 1.
  if (exp >= 0) lhs.mul_pow2(usize(exp));
  else rhs.mul_pow2(usize(-exp));
  if (k >= 0) rhs.mul_pow5(usize(k)).mul_pow2(usize(k));
  else lhs.mul_pow5(usize(-k)).mul_pow2(usize(-k));
  auto c = lhs <=> rhs;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

TEST(CachedPow10, QuotedEntries) {
  EXPECT_EQ(grisu::CACHED_POW10[0].f, 0xe61acf033d1a45dfull);
  EXPECT_EQ(grisu::CACHED_POW10[0].e, -1087);
  EXPECT_EQ(grisu::CACHED_POW10[0].k, -308);
  // Entries are 8 decimal exponents apart starting at -308, so 10^12 is at index 320 / 8 = 40. It
  // is exact: 10^12 is 0xe8d4a51000, shifted left by 24 bits to fill the word, hence e = -24.
  const grisu::CachedPow10& e12 = grisu::CACHED_POW10[(12 + 308) / 8];
  EXPECT_EQ(e12.f, 0xe8d4a51000000000ull);
  EXPECT_EQ(e12.e, -24);
  EXPECT_EQ(e12.k, 12);
  EXPECT_EQ(grisu::CACHED_POW10[80].f, 0xeb96bf6ebadf77d9ull);
  EXPECT_EQ(grisu::CACHED_POW10[80].e, 1039);
  EXPECT_EQ(grisu::CACHED_POW10[80].k, 332);
}

// Every entry is normalized and within half a unit of its last bit of 10^k.
TEST(CachedPow10, EveryEntryIsTheRoundedPower) {
  for (usize i = 0; i < grisu::CACHED_POW10_LEN; ++i) {
    const auto& c = grisu::CACHED_POW10[i];
    ASSERT_EQ(c.k, -308 + 8 * int(i));
    ASSERT_GE(c.f, u64(1) << 63);
    // |2 f 2^e - 2 10^k| <= 2^e, with everything scaled to integers.
    Big32x40 two_f = Big32x40::from_u64(c.f);
    Big32x40 two_p = Big32x40::from_small(2);
    Big32x40 unit = Big32x40::from_small(1);
    two_f.mul_pow2(1);
    // Each branch multiplies the inequality by just enough to clear its negative powers: 10^-k *
    // 2^-e when k is negative, 2^-e when only e is, nothing otherwise. The unit 2^e is scaled
    // alike, so it stays 1 in the middle branch.
    if (c.k < 0) {
      // c.e < 0: compare 2 f 10^-k with 2 2^-e, unit 10^-k.
      two_f.mul_pow5(usize(-c.k)).mul_pow2(usize(-c.k));
      two_p.mul_pow2(usize(-c.e));
      unit.mul_pow5(usize(-c.k)).mul_pow2(usize(-c.k));
    } else if (c.e < 0) {
      two_p = pow10_pow2(c.k, 1 - c.e);
    } else {
      two_f.mul_pow2(usize(c.e));
      two_p = pow10_pow2(c.k, 1);
      unit.mul_pow2(usize(c.e));
    }
    // The smaller number is taken from the larger so that the difference never goes below zero.
    Big32x40 diff = two_f >= two_p ? two_f.clone() : two_p.clone();
    diff.sub(two_f >= two_p ? two_p : two_f);
    EXPECT_LE(diff, unit) << "entry " << i;
  }
}

// For every exponent a normalized 64-bit float of a double's interval can have, the
// chosen power brings it into [ALPHA, GAMMA].
TEST(Grisu, CachedPowerHitsTheWindow) {
  // The decoded exponents of doubles run from -1076 to 970, and normalizing a nonzero 64-bit
  // mantissa shifts it left by at most 63, lowering the exponent as much.
  for (int e = -1076 - 63; e <= 970; ++e) {
    auto [k, c] = grisu::cached_power(i16(grisu::ALPHA - e - 64), i16(grisu::GAMMA - e - 64));
    // Keeping the upper 64 bits of a 128-bit product adds 64 to the sum of the exponents. The same
    // 64 is subtracted from both bounds in the request above.
    int scaled = e + c.e + 64;
    EXPECT_GE(scaled, grisu::ALPHA) << e;
    EXPECT_LE(scaled, grisu::GAMMA) << e;
    EXPECT_EQ(c.f, grisu::CACHED_POW10[(k + 308) / 8].f);
  }
}

TEST(Grisu, MaxPow10NoMoreThan) {
  u32 p = 1;
  // Each power is tried with the values on either side of a change of result: 999 gives (2, 100),
  // while 1000 and 9999 give (3, 1000). The guards leave out p - 1 = 0, which the function
  // rejects, and p * 10 for n = 9, which does not fit in 32 bits.
  for (u32 n = 0; n <= 9; ++n, p *= 10) {
    EXPECT_EQ(grisu::max_pow10_no_more_than(p), std::make_pair(zorv::u8(n), p));
    if (n > 0) EXPECT_EQ(grisu::max_pow10_no_more_than(p - 1), std::make_pair(zorv::u8(n - 1), p / 10));
    if (n < 9) EXPECT_EQ(grisu::max_pow10_no_more_than(p * 10 - 1), std::make_pair(zorv::u8(n), p));
  }
  EXPECT_EQ(grisu::max_pow10_no_more_than(0xffffffff), std::make_pair(zorv::u8(9), u32(1000000000)));
}

TEST(Estimator, BracketsTheDecimalExponent) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 3000; ++i) {
    u64 mant = (rng() >> (rng() % 64)) | 1;
    int exp = int(rng() % 2100) - 1100;
    // With k defined by 10^(k-1) < value <= 10^k, the two comparisons allow the estimate to be k
    // or k - 1, but never too high. A caller therefore has at most one step up to correct.
    int k0 = zorv::flt2dec::estimator::estimate_scaling_factor(mant, i16(exp));
    EXPECT_GT(compare_with_pow10(mant, exp, k0 - 1), 0) << mant << " " << exp;
    EXPECT_LE(compare_with_pow10(mant, exp, k0 + 1), 0) << mant << " " << exp;
  }
  // Exact powers of ten are the hard ends.
  EXPECT_EQ(zorv::flt2dec::estimator::estimate_scaling_factor(1, 0), 0);
  EXPECT_EQ(zorv::flt2dec::estimator::estimate_scaling_factor(1000, 0), 3);
}

TEST(RoundUp, Table) {
  struct Case {
    std::string in, out;
    int extra;  // -1: none
  };
  const Case cases[] = {
      {"123", "124", -1}, {"129", "130", -1}, {"1999", "2000", -1}, {"9", "1", '0'},
      {"999", "100", '0'}, {"", "", '1'},   {"8", "9", -1},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    // The slice covers the string's own bytes, so the digits change in place. When all are nines
    // the length stays the same and the extra digit is returned: "999" becomes "100" plus '0', and
    // the decimal exponent is left to the caller.
    auto r = zorv::flt2dec::round_up(zorv::Slice<u8>(reinterpret_cast<u8*>(s.data()), s.size()));
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(r.is_some() ? int(*r) : -1, c.extra) << c.in;
  }
}

namespace {
DigitsK grisu_shortest(double v) { return shortest(grisu::format_shortest, v); }
DigitsK dragon_shortest(double v) { return shortest(dragon::format_shortest, v); }
}  // namespace

TEST(DigitGenerators, ShortestEdgeCases) {
  struct Case {
    double v;
    DigitsK want;
  };
  // 1e23 tests an included end: the stored double is 99999999999999991611392, and 10^23 lies 2^23
  // above it, exactly half the gap to the next double. The single digit 1 is valid only because
  // the even mantissa owns that end.
  const Case cases[] = {
      {0.1, {"1", 0}},
      {1.0, {"1", 1}},
      {123.456, {"123456", 3}},
      {5e-324, {"5", -323}},
      {3 * 5e-324, {"15", -322}},
      {std::numeric_limits<double>::max(), {"17976931348623157", 309}},
      {1e23, {"1", 24}},
      {std::numeric_limits<double>::min(), {"22250738585072014", -307}},
      {9007199254740993.0, {"9007199254740992", 16}},
      {0.3, {"3", 0}},
      {2.0 / 3, {"6666666666666666", 0}},
      {1e300, {"1", 301}},
      {1e-300, {"1", -299}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grisu_shortest(c.v), c.want) << c.v;
    EXPECT_EQ(dragon_shortest(c.v), c.want) << c.v;
  }
  // 32-bit floats.
  EXPECT_EQ(shortest(grisu::format_shortest, 0.1f), (DigitsK{"1", 0}));
  // The digits depend on the type decoded: widened to double first, 0.1f would need
  // 0.10000000149011612.
  EXPECT_EQ(shortest(dragon::format_shortest, 0.1f), (DigitsK{"1", 0}));
  EXPECT_EQ(shortest(grisu::format_shortest, std::numeric_limits<float>::max()), (DigitsK{"34028235", 39}));
  EXPECT_EQ(shortest(dragon::format_shortest, std::numeric_limits<float>::denorm_min()), (DigitsK{"1", -44}));
  EXPECT_EQ(shortest(grisu::format_shortest, std::numeric_limits<float>::denorm_min()), (DigitsK{"1", -44}));
}

TEST(DigitGenerators, ExactEdgeCases) {
  struct Case {
    double v;
    usize n;
    // Digits stop at the place 10^limit or after n digits, whichever comes first; INT16_MIN leaves
    // n in charge. For 5e-324 with k = -323 and limit -330, seven digits come out although 20
    // would fit.
    i16 limit;
    DigitsK want;
  };
  const Case cases[] = {
      {1.0 / 3, 3, INT16_MIN, {"333", 0}},
      {2.0 / 3, 3, INT16_MIN, {"667", 0}},
      {0.125, 3, -2, {"12", 0}},   // a tie goes to the even digit
      {0.375, 3, -2, {"38", 0}},
      {9.99, 2, INT16_MIN, {"10", 2}},  // the carry adds a place
      {9.99, 1, INT16_MIN, {"1", 2}},
      {0.5, 10, 0, {"1", 1}},  // a tie with no digit kept rounds up
      {1.5, 10, 0, {"2", 1}},
      {2.5, 10, 0, {"2", 1}},
      {0.05, 10, -1, {"1", 0}},  // the stored value is above the tie
      {1e23, 23, INT16_MIN, {"99999999999999991611392", 23}},
      {5e-324, 5, INT16_MIN, {"49407", -323}},
      {5e-324, 20, -330, {"4940656", -323}},
      {123.456, 100, -2, {"12346", 3}},
      {999.5, 100, 0, {"1000", 4}},
      {0.96, 10, -1, {"10", 1}},
  };
  // The carry cases differ in what stops the digits. 9.99 with n = 2 has a full buffer, so the
  // result stays two digits, "10" with k = 2. 999.5 with limit 0 has room, so the carry adds a
  // digit and gives "1000" with k = 4.
  for (const Case& c : cases) {
    EXPECT_EQ(exact(grisu::format_exact, c.v, c.n, c.limit), c.want) << c.v << " n=" << c.n << " limit=" << c.limit;
    EXPECT_EQ(exact(dragon::format_exact, c.v, c.n, c.limit), c.want) << c.v << " n=" << c.n << " limit=" << c.limit;
  }
  // No digit fits the limit: nothing, and k at most the limit.
  for (auto gen : {grisu::format_exact, dragon::format_exact}) {
    DigitsK r = exact(gen, 0.4, 10, 0);
    EXPECT_EQ(r.digits, "");
    // Just a bound is checked, since without digits k has no single right value.
    EXPECT_LE(r.k, 0);
    DigitsK small = exact(gen, 1e-10, 10, -3);
    EXPECT_EQ(small.digits, "");
    EXPECT_LE(small.k, -3);
  }
  // 1000 digits of 1.0: the exact value followed by zeros.
  DigitsK one = exact(grisu::format_exact, 1.0, 1000);
  EXPECT_EQ(one, (DigitsK{"1" + std::string(999, '0'), 1}));
  EXPECT_EQ(exact(dragon::format_exact, 1.0, 1000), one);
  // The largest double has 309 integral digits and nothing after them.
  DigitsK max = exact(dragon::format_exact, std::numeric_limits<double>::max(), 1024, 0);
  // With limit 0 the digits end at the units place, well short of the 1024 the buffer could take.
  EXPECT_EQ(max.k, 309);
  EXPECT_EQ(max.digits.size(), 309u);
  EXPECT_EQ(max.digits.substr(0, 17), "17976931348623157");
  // The smallest subnormal exactly: 751 significant digits.
  DigitsK tiny = exact(grisu::format_exact, 5e-324, 1024);
  EXPECT_EQ(tiny.k, -323);
  // One past the last nonzero digit is the count of significant digits; the other 273 places of
  // the buffer must be zeros.
  EXPECT_EQ(tiny.digits.find_last_not_of('0') + 1, 751u);
  EXPECT_EQ(tiny.digits.substr(tiny.digits.size() - 4), "0000");
}

TEST(GrisuDeathTest, Contracts) {
  u8 buf[32];
  zorv::Slice<u8> b17(buf, 17);
  // Valid on its own, so the buffer alone causes the failure in the calls that use it.
  const Decoded ok{100, 1, 1, 0, true};
  auto sh = [&](Decoded d, zorv::Slice<u8> b) { (void)grisu::format_shortest_opt(d, b); };
  auto ex = [&](Decoded d, zorv::Slice<u8> b) { (void)grisu::format_exact_opt(d, b, INT16_MIN); };
  const std::string at = "', zorv/core/num/flt2dec/strategy/grisu:";
  EXPECT_DEATH(sh({0, 1, 1, 0, true}, b17), "assertion failed: d.mant > 0" + at);
  EXPECT_DEATH(sh({100, 0, 1, 0, true}, b17), "assertion failed: d.minus > 0" + at);
  EXPECT_DEATH(sh({100, 1, 0, 0, true}, b17), "assertion failed: d.plus > 0" + at);
  // The sum needs its own overflow check: wrapped around it would be 0, which is below 2^61 and
  // would pass the size limit.
  EXPECT_DEATH(sh({~u64(0), 1, 1, 0, true}, b17), "assertion failed: d.mant.checked_add\\(d.plus\\).is_some\\(\\)" + at);
  EXPECT_DEATH(sh({100, 101, 1, 0, true}, b17), "assertion failed: d.mant.checked_sub\\(d.minus\\).is_some\\(\\)" + at);
  EXPECT_DEATH(sh(ok, zorv::Slice<u8>(buf, 16)), "assertion failed: buf.len\\(\\) >= MAX_SIG_DIGITS" + at);
  EXPECT_DEATH(sh({u64(1) << 61, 1, 1, 0, true}, b17), "assertion failed: d.mant \\+ d.plus < \\(1 << 61\\)" + at);
  EXPECT_DEATH(ex({0, 1, 1, 0, true}, b17), "assertion failed: d.mant > 0" + at);
  EXPECT_DEATH(ex({u64(1) << 61, 1, 1, 0, true}, b17), "assertion failed: d.mant < \\(1 << 61\\)" + at);
  EXPECT_DEATH(ex(ok, zorv::Slice<u8>(buf, 0)), "assertion failed: !buf.is_empty\\(\\)" + at);
  EXPECT_DEATH(grisu::max_pow10_no_more_than(0), "assertion failed: x > 0" + at);
  // The table's valid indexes are 0 to 80, and a request beyond its exponents must stop at the
  // bounds check. Below the first entry the index is -1, which reads as 2^64 - 1 once unsigned.
  EXPECT_DEATH(grisu::cached_power(0, 2000), "index out of bounds: the len is 81 but the index is 116" + at);
  // Just below the first entry's exponent is outside the table too.
  EXPECT_DEATH(grisu::cached_power(0, grisu::CACHED_POW10_MIN_EXP - 1),
               "index out of bounds: the len is 81 but the index is 18446744073709551615" + at);
}
