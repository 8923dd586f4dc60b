// The pieces of float parsing: the grammar, the sign split, the big-integer helpers,
// the power table, the ratio set-up and the float-format access.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/dec2flt/algorithm.hpp"
#include "zorv/core/num/dec2flt/dec2flt.hpp"
#include "zorv/core/num/dec2flt/num.hpp"
#include "zorv/core/num/dec2flt/parse.hpp"
#include "zorv/core/num/dec2flt/rawfp.hpp"

using zorv::i16;
using zorv::i64;
using zorv::Str;
using zorv::u128;
using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::num::Big32x40;
using zorv::num::Fp;
namespace d2f = zorv::num::dec2flt;
using d2f::parse::ParseResult;

namespace {

// Tests the stages of text-to-float conversion one by one, without a complete conversion. Text is
// split into sign and digit runs, the runs become a big integer, and that is scaled by powers of
// ten and two and rounded to a 64-bit significand. Expected results come from literal tables or
// from independent arithmetic, such as 128-bit integers for the power table. Small helpers turn
// strings into byte slices, slices into strings, and 128-bit values into big integers; death tests
// cover the preconditions of the numeric helpers.
template <class T>
std::string dbg(const T& v) {
  return std::string(std::string_view(zorv::format("{:?}", v)));
}

// A view of the literal without its terminating zero; nothing is copied.
zorv::Slice<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), std::strlen(s)}; }

std::string text(zorv::Slice<const u8> s) { return std::string(reinterpret_cast<const char*>(s.data()), s.len()); }

// Loads the high half, shifts it up by 64 bits and adds the low half, because the constructor
// takes 64 bits at a time. A value below 2^64 simply starts from zero.
Big32x40 big(u128 v) {
  Big32x40 x = Big32x40::from_u64(u64(v >> 64));
  x.mul_pow2(64).add(Big32x40::from_u64(u64(v)));
  return x;
}

}  // namespace

// The grammar as a table: the text after the sign and what the parser makes of it.
TEST(Dec2fltGrammar, Table) {
  // The outcome expected of the parser. The two digit runs and the exponent of a row are compared
  // for V alone.
  enum K { V, INF, ZERO, BAD };
  struct Case {
    const char* text;
    K kind;
    const char* integral;
    const char* fractional;
    i64 exp;
  };
  // Exponents of up to 17 digits, not counting leading zeros, are kept as numbers. From 18 digits
  // on, the sign of the exponent alone picks infinity or zero, so even a zero mantissa with a huge
  // exponent reports the infinity shortcut. A stray byte after such an exponent still makes the
  // text invalid.
  const Case cases[] = {
      {"1", V, "1", "", 0},
      {"1.", V, "1", "", 0},
      {".5", V, "", "5", 0},
      {"1.5e-3", V, "1", "5", -3},
      {"1E+07", V, "1", "", 7},
      {"007.500", V, "007", "500", 0},
      {"1e000000000000000000000000000005", V, "1", "", 5},
      {"1.e5", V, "1", "", 5},
      {".5E-0", V, "", "5", 0},
      {"12345678901234567890.12345678901234567890", V, "12345678901234567890", "12345678901234567890", 0},
      {"0e00", V, "0", "", 0},
      {"1e99999999999999999", V, "1", "", 99999999999999999},      // 17 digits: still a value
      {"1e-99999999999999999", V, "1", "", -99999999999999999},
      {"9e+1234", V, "9", "", 1234},
      {"1e100000000000000000", INF, "", "", 0},                   // 18 digits
      {"1e-100000000000000000", ZERO, "", "", 0},
      {"0e100000000000000000", INF, "", "", 0},
      {"1.5e+00999999999999999999", INF, "", "", 0},
      {"", BAD, "", "", 0},
      {".", BAD, "", "", 0},
      {"e5", BAD, "", "", 0},
      {".e5", BAD, "", "", 0},
      {"1e", BAD, "", "", 0},
      {"1e+", BAD, "", "", 0},
      {"1e-", BAD, "", "", 0},
      {"1.5.3", BAD, "", "", 0},
      {"1 ", BAD, "", "", 0},
      {" 1", BAD, "", "", 0},
      {"1_000", BAD, "", "", 0},
      {"-1", BAD, "", "", 0},  // a second sign
      {"0x10", BAD, "", "", 0},
      {"inf", BAD, "", "", 0},
      {"NaN", BAD, "", "", 0},
      {"1e5x", BAD, "", "", 0},
      {"1e100000000000000000x", BAD, "", "", 0},
      {"1e+-5", BAD, "", "", 0},
      {"1.5f", BAD, "", "", 0},
      {"\xef\xbc\x91", BAD, "", "", 0},  // a full-width digit
      {"1\xc2\xb7" "5", BAD, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParseResult r = d2f::parse::parse_decimal(c.text);
    switch (c.kind) {
      case V:
        // Must be an ASSERT: the lines below read the decimal, which belongs to a valid result.
        ASSERT_EQ(r.kind(), ParseResult::Kind::Valid);
        EXPECT_EQ(text(r.decimal().integral), c.integral);
        EXPECT_EQ(text(r.decimal().fractional), c.fractional);
        EXPECT_EQ(r.decimal().exp, c.exp);
        break;
      case INF: EXPECT_EQ(r.kind(), ParseResult::Kind::ShortcutToInf); break;
      case ZERO: EXPECT_EQ(r.kind(), ParseResult::Kind::ShortcutToZero); break;
      case BAD: EXPECT_EQ(r.kind(), ParseResult::Kind::Invalid); break;
    }
  }
  // The digit runs are views of the text itself.
  const char* s = "12.34";
  // In "12.34" the fraction starts at index 3, so its slice must point there. The text therefore
  // has to outlive the parsed decimal.
  EXPECT_EQ(d2f::parse::parse_decimal(s).decimal().fractional.data(), reinterpret_cast<const u8*>(s + 3));
  // parse_exp on its own.
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), bytes("5"), "-0012"),
            ParseResult::Valid({bytes("1"), bytes("5"), -12}));
  // An exponent of nothing but zeros is 0, while an empty one, in the next case, is invalid.
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), {}, "0000").decimal().exp, 0);
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), {}, "").kind(), ParseResult::Kind::Invalid);
}

TEST(Dec2fltGrammar, SignAndDebugForms) {
  using d2f::parse::Sign;
  // extract_sign takes off one sign and judges nothing else. For "-" the rest is empty, and it is
  // the parser that rejects it.
  auto split = d2f::extract_sign("-");
  EXPECT_EQ(split.sign, Sign::Negative);
  EXPECT_EQ(split.rest, Str(""));
  EXPECT_EQ(d2f::parse::parse_decimal(split.rest).kind(), ParseResult::Kind::Invalid);
  // The second sign stays in the rest, where the grammar refuses it.
  split = d2f::extract_sign("+-1");
  EXPECT_EQ(split.sign, Sign::Positive);
  EXPECT_EQ(split.rest, Str("-1"));
  EXPECT_EQ(d2f::parse::parse_decimal(split.rest).kind(), ParseResult::Kind::Invalid);
  split = d2f::extract_sign("12");
  EXPECT_EQ(split.sign, Sign::Positive);
  EXPECT_EQ(split.rest, Str("12"));
  EXPECT_EQ(d2f::extract_sign("").rest, Str(""));

  // The digit runs print as byte values: 49 is '1' and 53 is '5'.
  EXPECT_EQ(dbg(d2f::parse::parse_decimal("1.5e-3")),
            "Valid(Decimal { integral: [49], fractional: [53], exp: -3 })");
  EXPECT_EQ(dbg(d2f::parse::parse_decimal("1e100000000000000000")), "ShortcutToInf");
  EXPECT_EQ(dbg(d2f::parse::parse_decimal("1e-100000000000000000")), "ShortcutToZero");
  EXPECT_EQ(dbg(d2f::parse::parse_decimal("x")), "Invalid");
  EXPECT_EQ(dbg(Sign::Negative), "Negative");
}

TEST(Dec2fltNum, BigIntegerHelpers) {
  using namespace d2f::num;
  // The two runs are read as one number with the point ignored, so the caller has to account for
  // the fraction length through the exponent.
  EXPECT_EQ(to_u64(digits_to_big(bytes("1234567890"), bytes("123456789"))), 1234567890123456789ULL);
  EXPECT_EQ(to_u64(digits_to_big(bytes("000"), bytes(""))), 0u);
  EXPECT_EQ(to_u64(digits_to_big(bytes(""), bytes(""))), 0u);
  // 40 digits: 10^39 + 1 needs 130 bits.
  const Big32x40 x = digits_to_big(bytes("1000000000000000000"), bytes("000000000000000000001"));
  Big32x40 expect = Big32x40::from_small(1);
  // Builds the same number another way, as 5^39 * 2^39 + 1.
  expect.mul_pow5(39).mul_pow2(39).add_small(1);
  EXPECT_EQ(x, expect);

  EXPECT_EQ(to_u64(big((u128(1) << 62) + 5)), (u64(1) << 62) + 5);

  const Big32x40 v = big((u128(0xDEADBEEFCAFEBABEULL) << 64) | 0x0123456789ABCDEFULL);
  // The range includes start and excludes end, and bit start becomes bit 0 of the result.
  EXPECT_EQ(get_bits(v, 0, 64), 0x0123456789ABCDEFULL);
  EXPECT_EQ(get_bits(v, 64, 128), 0xDEADBEEFCAFEBABEULL);
  // Crosses the 64-bit border: bits 60 to 63 are the leading 0 of the low half, and bits 64 to 71
  // are the BE that ends the high half, giving 0xBE0.
  EXPECT_EQ(get_bits(v, 60, 72), 0xBE0u);
  EXPECT_EQ(get_bits(v, 4, 4), 0u);
  // Bits above the top of the number read as zero, so only the DE from bits 120 to 127 remains.
  EXPECT_EQ(get_bits(v, 120, 184), 0xDEu);

  // 0b1100: nothing below bit 2 is set.
  const Big32x40 twelve = Big32x40::from_small(12);
  // The second argument is how many low bits would be dropped; they are compared with half of the
  // unit above them. Dropping 3 bits of 1100 leaves 100, which is exactly half; dropping 4 leaves
  // 1100 = 12, more than 8.
  EXPECT_EQ(compare_with_half_ulp(twelve, 0), std::strong_ordering::less);
  EXPECT_EQ(compare_with_half_ulp(twelve, 2), std::strong_ordering::less);
  EXPECT_EQ(compare_with_half_ulp(twelve, 3), std::strong_ordering::equal);
  EXPECT_EQ(compare_with_half_ulp(twelve, 4), std::strong_ordering::greater);
  // The half bit and a set bit far below it, across digits.
  const Big32x40 far = big((u128(1) << 99) | 1);
  // Bit 99 is the half bit when 100 bits are dropped. The lone bit 0 breaks the tie, so the bits
  // far below must be looked at too.
  EXPECT_EQ(compare_with_half_ulp(far, 100), std::strong_ordering::greater);
  EXPECT_EQ(compare_with_half_ulp(big(u128(1) << 99), 100), std::strong_ordering::equal);
  // With 101 bits dropped the half bit is bit 100, which is clear, so the rest is below half.
  EXPECT_EQ(compare_with_half_ulp(big(u128(1) << 99), 101), std::strong_ordering::less);
}

TEST(Dec2fltNumDeathTest, Contracts) {
  using namespace d2f::num;
  // The limit is strict: the assertion asks for fewer than 64 bits, so a number of exactly 64 bits
  // is refused as well.
  EXPECT_DEATH(to_u64(big(u128(1) << 64)), "panicked at 'assertion failed: x.bit_length\\(\\) < 64', zorv/core/num/dec2flt/num:");
  EXPECT_DEATH(get_bits(Big32x40::from_small(1), 0, 65),
               "panicked at 'assertion failed: end - start <= 64', zorv/core/num/dec2flt/num:");
  // Zero has no top bit to move into place, so it cannot be normalized.
  EXPECT_DEATH(d2f::rawfp::big_to_fp(Big32x40::from_small(0)),
               "panicked at 'big_to_fp: unexpectedly, input is zero', zorv/core/num/dec2flt/rawfp:");
}

TEST(Dec2fltRawfp, BigToFpRounding) {
  using d2f::rawfp::big_to_fp;
  // Numbers from 2^64 up are longer than the 64-bit significand. 2^64 + 3 loses one bit: what is
  // kept is 2^63 + 1, the lost bit is exactly half, and the tie goes to the even 2^63 + 2. Numbers
  // from 2^65 up lose two bits, which allows remainders below and above half.
  const u128 two64 = u128(1) << 64;
  EXPECT_EQ(big_to_fp(big(two64 + 1)), (Fp{u64(1) << 63, 1}));             // exactly half, even kept
  EXPECT_EQ(big_to_fp(big(two64 + 3)), (Fp{(u64(1) << 63) + 2, 1}));       // exactly half, odd kept
  EXPECT_EQ(big_to_fp(big(2 * two64 + 1)), (Fp{u64(1) << 63, 2}));         // below half
  EXPECT_EQ(big_to_fp(big(2 * two64 + 3)), (Fp{(u64(1) << 63) + 1, 2}));   // above half
  // Exactly 64 bits long, so nothing is shifted or rounded and the exponent is 0.
  EXPECT_EQ(big_to_fp(big(two64 - 1)), (Fp{~u64(0), 0}));
  EXPECT_EQ(big_to_fp(Big32x40::from_small(1)), (Fp{u64(1) << 63, -63}));  // normalized
  // Rounding up out of 64 bits: 2^65 - 1 is 64 ones and a dropped one (greater).
  EXPECT_EQ(big_to_fp(big(2 * two64 - 1)), (Fp{u64(1) << 63, 2}));
}

TEST(Dec2fltAlgorithm, PowerOfTenTable) {
  using d2f::algorithm::power_of_ten;
  // An entry stands for f * 2^e with the top bit of f set: 2^63 * 2^-63 = 1, and
  // 0xa000000000000000 is 10 * 2^60, hence the exponent -60.
  EXPECT_EQ(power_of_ten(0), (Fp{0x8000000000000000ULL, -63}));
  EXPECT_EQ(power_of_ten(1), (Fp{0xa000000000000000ULL, -60}));
  EXPECT_EQ(power_of_ten(-305), (Fp{0xe0b62e2929aba83cULL, -1077}));
  EXPECT_EQ(power_of_ten(305), (Fp{0x91d28b7416cdd27eULL, 950}));
  // Up to 10^38 the exact power fits 128 bits: the entry is it rounded to 64 bits.
  u128 p = 1;
  // The step after the last round wraps, since 10^39 is beyond 128 bits, but that product is never
  // used.
  for (int e = 0; e <= 38; ++e, p *= 10) {
    // The bit length of p. The high half is tested first because __builtin_clzll is undefined for
    // zero; p is at least 1, so one half is nonzero.
    const int len = 128 - (u64(p >> 64) ? __builtin_clzll(u64(p >> 64)) : 64 + __builtin_clzll(u64(p)));
    // Moves the top bit of p to bit 63, cutting low bits off when p is longer than 64 bits. x is
    // the exponent that makes up for the shift.
    u128 f = len > 64 ? p >> (len - 64) : p << (64 - len);
    int x = len - 64;
    if (len > 64) {
      // rest is what was cut off and half its midpoint. Up to 10^27 rest is zero, since 5^27 fits
      // in 63 bits; real rounding starts at 10^28.
      const u128 rest = p & ((u128(1) << (len - 64)) - 1), half = u128(1) << (len - 65);
      // Rounds to nearest, with a tie going to the even significand.
      if (rest > half || (rest == half && (f & 1))) ++f;
      // An increment of 64 ones carries into bit 64; halving restores the normalized form and the
      // exponent makes up for it.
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
    // The significands are divided as they stand, and the difference of the exponents is applied
    // afterwards, so no large power is ever formed.
    const long double ratio = std::ldexp((long double)b.f / (long double)a.f, b.e - a.e);
    // Doubles near 10 are about 1.8e-15 apart, so after the cast this tolerance accepts 10.0
    // itself and neither neighbour.
    ASSERT_NEAR((double)ratio, 10.0, 1e-15) << e;
  }
}

TEST(Dec2fltAlgorithmDeathTest, PowerOfTenBounds) {
  using d2f::algorithm::power_of_ten;
  EXPECT_DEATH(power_of_ten(-306), "panicked at 'assertion failed: e >= table::MIN_E', zorv/core/num/dec2flt/algorithm:");
  // The table covers -305 to 305, which is 611 entries, and exponent 306 maps to index 611. The
  // lower end is guarded by an assertion, the upper one by the bounds check.
  EXPECT_DEATH(power_of_ten(306), "index out of bounds: the len is 611 but the index is 611");
}

// make_ratio in its four sign cases: the ratio is right and no common power of two is
// left over.
TEST(Dec2fltAlgorithm, MakeRatio) {
  struct Case {
    u64 x, y;
    i16 e, k;
  };
  // The rows combine the signs of e and k, with e above, below and equal to k. x and y are odd in
  // every row, which the parity check at the end of the loop relies on.
  const Case cases[] = {{3, 7, 5, 3}, {3, 7, 3, 5}, {3, 7, 4, -2}, {3, 7, -4, 2}, {3, 7, -4, -6}, {3, 7, -6, -4},
                        {1, 1, 0, 0}, {9, 1, 20, -30}, {5, 3, -25, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.e << " " << c.k);
    Big32x40 x = Big32x40::from_u64(c.x), y = Big32x40::from_u64(c.y);
    // Rewrites x and y in place so that x / y becomes the original ratio times 10^e / 2^k.
    d2f::algorithm::make_ratio(x, y, c.e, c.k);
    // x' * y * 2^k = y' * x * 10^e, both sides brought to integers.
    Big32x40 lhs = x.clone(), rhs = y.clone();
    // Fresh copies of the inputs, because x and y now hold the scaled values.
    Big32x40 xs = Big32x40::from_u64(c.x), ys = Big32x40::from_u64(c.y);
    lhs.mul_digits(ys.digits());
    rhs.mul_digits(xs.digits());
    // A negative power is moved to the other side as a positive one, which keeps both sides whole
    // numbers without any division.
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
  // 10^5 is 5^5 * 2^5, and 2^3 cancels against k, so x is 3 * 3125 * 4 = 37500.
  EXPECT_EQ(d2f::num::to_u64(x), 3u * 3125u * 4u);
  EXPECT_EQ(d2f::num::to_u64(y), 7u);
}

TEST(Dec2flt, BoundIntermediateDigits) {
  // Five digits in all. A positive exponent adds its own size, 5 + 10 = 15; a negative one adds
  // its size and a further 17, so -7 gives 29.
  const d2f::parse::Decimal d{bytes("123"), bytes("45"), 0};
  EXPECT_EQ(d2f::bound_intermediate_digits(d, 10), 15u);
  EXPECT_EQ(d2f::bound_intermediate_digits(d, 0), 5u);
  EXPECT_EQ(d2f::bound_intermediate_digits(d, -7), 5u + 7u + 17u);
}

TEST(Dec2fltRawfp, FormatAccess) {
  using d2f::rawfp::FpCategory;
  using D = d2f::rawfp::RawFloat<double>;
  using F = d2f::rawfp::RawFloat<float>;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(D::classify(0.0), FpCategory::Zero);
  EXPECT_EQ(D::classify(-0.0), FpCategory::Zero);
  // The literal rounds to 2^-1074, the smallest positive double.
  EXPECT_EQ(D::classify(4.9e-324), FpCategory::Subnormal);
  EXPECT_EQ(D::classify(1.0), FpCategory::Normal);
  EXPECT_EQ(D::classify(-inf), FpCategory::Infinite);
  EXPECT_EQ(D::classify(std::nan("")), FpCategory::Nan);
  EXPECT_EQ(F::classify(1e-45f), FpCategory::Subnormal);
  EXPECT_EQ(dbg(FpCategory::Subnormal), "Subnormal");

  // The fields are significand, exponent and sign, and their product is the value: 2^52 * 2^-52 *
  // 1 = 1.
  EXPECT_EQ(D::integer_decode(1.0), (d2f::rawfp::IntegerDecoded{u64(1) << 52, -52, 1}));
  EXPECT_EQ(D::integer_decode(-0.5), (d2f::rawfp::IntegerDecoded{u64(1) << 52, -53, -1}));
  // A subnormal has no implicit top bit, and its stored bits come back doubled with the exponent
  // one lower: 2 * 2^-1075 = 2^-1074.
  EXPECT_EQ(D::integer_decode(4.9e-324), (d2f::rawfp::IntegerDecoded{2, -1075, 1}));
  EXPECT_EQ(F::integer_decode(1.0f), (d2f::rawfp::IntegerDecoded{u64(1) << 23, -23, 1}));
  EXPECT_EQ(F::integer_decode(1e-45f), (d2f::rawfp::IntegerDecoded{2, -150, 1}));
  // unpack gives the same significand and exponent without the sign: 2^52 * 2^-53 = 0.5.
  EXPECT_EQ(D::unpack(0.5), (d2f::rawfp::Unpacked{u64(1) << 52, -53}));
  EXPECT_EQ(dbg(D::unpack(0.5)), "Unpacked { sig: 4503599627370496, k: -53 }");

  EXPECT_EQ(D::to_bits(1.0), 0x3FF0000000000000ULL);
  EXPECT_EQ(F::from_bits(0x3F800000u), 1.0f);
  // 2^53 + 1 lies midway between two doubles and goes down to 2^53, while 2^53 + 3 goes up to 2^53
  // + 4, in both cases the even neighbour.
  EXPECT_EQ(D::from_int((u64(1) << 53) + 1), double(u64(1) << 53));  // ties to even
  EXPECT_EQ(D::from_int((u64(1) << 53) + 3), double((u64(1) << 53) + 4));
  EXPECT_EQ(F::from_int(16777217), 16777216.0f);
  double p = 1;
  // Exact comparison is right here: powers of ten up to 10^22 are exact in a double, so the
  // running product has no rounding error to carry along.
  for (usize i = 0; i <= 22; ++i, p *= 10) EXPECT_EQ(D::short_fast_pow10(i), p);
  float q = 1;
  // For a float the exact powers end at 10^10, because 5^10 still fits the 24-bit significand and
  // 5^11 does not.
  for (usize i = 0; i <= 10; ++i, q *= 10) EXPECT_EQ(F::short_fast_pow10(i), q);
}

TEST(Dec2fltRawfpDeathTest, ShortFastPow10Bounds) {
  using D = d2f::rawfp::RawFloat<double>;
  using F = d2f::rawfp::RawFloat<float>;
  // The tables end at the last exact power, 10^22 and 10^10, and the next index panics instead of
  // giving a rounded value.
  EXPECT_DEATH(D::short_fast_pow10(23), "index out of bounds: the len is 23 but the index is 23");
  EXPECT_DEATH(F::short_fast_pow10(11), "index out of bounds: the len is 11 but the index is 11");
}
