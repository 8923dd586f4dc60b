// Integer formatting: decimal of every width (including 128-bit chunking), the
// positional radixes with their flags, Debug with the hexadecimal flags, pointers,
// and the exponent forms; a differential check against std::to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"


using zorv_test::debug;
using zorv_test::display;

namespace {

using namespace zorv;
using fmt::Formatter;
using zorv_test::check_error_paths;
using zorv_test::Options;
using zorv_test::TestSink;

// Checks integer text in two ways: tables of hand-written results for chosen edge values, and
// random values compared with independent reference code. In the random part random_bits draws a
// value, the formatter renders it, and the same value goes through std::to_chars or, at 128 bits,
// through reference_u128; reference_exp rounds such a digit string for the exponent forms. The
// generators start from fixed seeds, so a rerun draws the same values. pow10_128 builds 128-bit
// powers of ten and is exact up to k = 38, as 10^39 no longer fits and would wrap.
constexpr u128 pow10_128(int k) {
  u128 v = 1;
  while (k-- > 0) v *= 10;
  return v;
}

// ---- decimal -----------------------------------------------------------------

TEST(IntDisplay, ExtremesOfEveryWidth) {
  // The minimum of a signed type is the hard case: its magnitude, 128 for i8, does not fit the
  // type itself. The small values sit on both sides of a change in digit count, such as 99 and
  // 100.
  const std::pair<std::string, const char*> cases[] = {
      {display(std::numeric_limits<i8>::min()), "-128"},
      {display(std::numeric_limits<i8>::max()), "127"},
      {display(std::numeric_limits<u8>::max()), "255"},
      {display(std::numeric_limits<i16>::min()), "-32768"},
      {display(std::numeric_limits<i16>::max()), "32767"},
      {display(std::numeric_limits<u16>::max()), "65535"},
      {display(std::numeric_limits<i32>::min()), "-2147483648"},
      {display(std::numeric_limits<i32>::max()), "2147483647"},
      {display(std::numeric_limits<u32>::max()), "4294967295"},
      {display(std::numeric_limits<i64>::min()), "-9223372036854775808"},
      {display(std::numeric_limits<i64>::max()), "9223372036854775807"},
      {display(std::numeric_limits<u64>::max()), "18446744073709551615"},
      {display(std::numeric_limits<isize>::min()), "-9223372036854775808"},
      {display(std::numeric_limits<usize>::max()), "18446744073709551615"},
      {display(std::numeric_limits<long long>::min()), "-9223372036854775808"},
      {display(std::numeric_limits<unsigned short>::max()), "65535"},
      {display(std::numeric_limits<signed char>::min()), "-128"},
      {display(std::numeric_limits<i128>::min()), "-170141183460469231731687303715884105728"},
      {display(std::numeric_limits<i128>::max()), "170141183460469231731687303715884105727"},
      {display(std::numeric_limits<u128>::max()), "340282366920938463463374607431768211455"},
      {display(u8(0)), "0"},
      {display(i128(0)), "0"},
      {display(i8(-1)), "-1"},
      {display(9), "9"},
      {display(10), "10"},
      {display(99), "99"},
      {display(100), "100"},
      {display(9999), "9999"},
      {display(10000), "10000"},
      {display(u64(10000000000000000000ull)), "10000000000000000000"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(IntDisplay, Chunks128Bit) {
  // Around the 10^19 chunk boundaries the zeros between chunks must be filled.
  const u128 e19 = pow10_128(19), e38 = pow10_128(38);
  // Seen in chunks of 19 digits, 10^38 + 7 is 1, 0 and 7; joined without leading zeros it would
  // read "107". 2^64 - 1 and 2^64 lie on both sides of the point where the upper 64 bits come into
  // use.
  const std::pair<u128, const char*> cases[] = {
      {e19 - 1, "9999999999999999999"},
      {e19, "10000000000000000000"},
      {e19 + 1, "10000000000000000001"},
      {u128(1) << 64, "18446744073709551616"},
      {(u128(1) << 64) - 1, "18446744073709551615"},
      {e19 * e19 - 1, "99999999999999999999999999999999999999"},
      {e38, "100000000000000000000000000000000000000"},
      {e38 + 7, "100000000000000000000000000000000000007"},
      {e38 + e19, "100000000000000000010000000000000000000"},
      {e19 * 5 + 3, "50000000000000000003"},
      {e19 * e19 * 3 + e19 * 2 + 1, "300000000000000000020000000000000000001"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(display(v), want);
}

TEST(IntDisplay, PaddingSignAndIgnoredPrecision) {
  // Zero padding counts the sign: -42 at width 6 is a minus and five digits. Precision has no
  // effect on integers, while the width beside it still holds. The largest u128 has 39 digits, so
  // width 45 leaves six stars.
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:5}|{:<5}|{:^6}|{:+}|{:+}", 42, 42, -42, 0, i128(-1)), "   42|42   | -42  |+0|-1"},
      {zorv::format("{:06}|{:+06}|{:06}", -42, 42, i128(-42)), "-00042|+00042|-00042"},
      {zorv::format("{:.3}|{:8.3}", 5, 5), "5|       5"},
      {zorv::format("{:*<45}", std::numeric_limits<u128>::max()),
       "340282366920938463463374607431768211455******"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);
}

// ---- radix -------------------------------------------------------------------

TEST(IntRadix, BitPatternsPrefixesAndFlags) {
  // Negative values print as the two's complement bits of their own width: i8(-1) is "ff", where
  // widening to 32 bits first would give "ffffffff". In octal, 128 bits are 42 groups of three
  // with two bits left over, hence a leading 3 and 42 sevens. The value shifted by 64 has an empty
  // lower half whose 16 zeros must still appear.
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:b}|{:o}|{:x}|{:X}", 0, 0, 0, 0), "0|0|0|0"},
      {zorv::format("{:#b}|{:#o}|{:#x}|{:#X}", 0, 0, 0, 0), "0b0|0o0|0x0|0x0"},
      {zorv::format("{:x}|{:b}|{:o}", i8(-1), i8(-1), i8(-1)), "ff|11111111|377"},
      {zorv::format("{:x}|{:X}", i16(-2), i32(-1)), "fffe|FFFFFFFF"},
      {zorv::format("{:x}", i64(std::numeric_limits<i64>::min())), "8000000000000000"},
      {zorv::format("{:x}", i128(-1)), "ffffffffffffffffffffffffffffffff"},
      {zorv::format("{:o}", std::numeric_limits<u128>::max()), "3777777777777777777777777777777777777777777"},
      {zorv::format("{:X}", u128(0xDEADBEEFull) << 64), "DEADBEEF0000000000000000"},
      {zorv::format("{:#X}|{:#x}", 255, 255), "0xFF|0xff"},  // upper case keeps "0x"
      {zorv::format("{:#010x}|{:010x}|{:#06b}", 255, 255, 5), "0x000000ff|00000000ff|0b0101"},
      {zorv::format("{:+x}|{:+#x}", 255, 255), "+ff|+0xff"},
      {zorv::format("{:>8b}|{:<#8x}|{:^#8o}|", 5, 255, 8), "     101|0xff    |  0o10  |"},
      {zorv::format("{:#4x}", 255), "0xff"},  // the prefix counts towards the width
      {zorv::format("{:.2x}", 255), "ff"},    // no precision for integers
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);

  std::string ones(128, '1');
  EXPECT_EQ(zorv_test::str(zorv::format("{:b}", std::numeric_limits<u128>::max())), ones);
  EXPECT_EQ(zorv_test::str(zorv::format("{:#b}", i128(std::numeric_limits<i128>::min()))), "0b1" + std::string(127, '0'));
}

TEST(IntDebug, HexFlagsSelectTheRadix) {
  // Debug switches the notation and not just the digits: i8(-1) is "-1" in decimal but "ff" with a
  // hex flag. Width and zero padding go on working, and the prefix counts: "0000ff" against
  // "0x00FF".
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:?}|{:x?}|{:X?}", 255, 255, 255), "255|ff|FF"},
      {zorv::format("{:#x?}|{:#X?}", 255, 255), "0xff|0xFF"},
      {zorv::format("{:x?}|{:?}", i8(-1), i8(-1)), "ff|-1"},
      {zorv::format("{:06x?}|{:#06X?}", 255, 255), "0000ff|0x00FF"},
      {zorv::format("{:?}", std::numeric_limits<i128>::min()), "-170141183460469231731687303715884105728"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);

  // Both flags set: the lower-case one is tested first.
  Options both;
  both.flags = fmt::FLAG_DEBUG_LOWER_HEX | fmt::FLAG_DEBUG_UPPER_HEX;
  EXPECT_EQ(zorv_test::run([](Formatter& f) { return fmt::Debug<int>::fmt(171, f); }, both), "ab");
}

TEST(IntRadix, ErrorsStopTheOutput) {
  Options o;
  o.flags = fmt::FLAG_ALTERNATE | fmt::FLAG_SIGN_PLUS;
  o.width = Some(usize(12));
  EXPECT_EQ(check_error_paths([](Formatter& f) { return fmt::LowerHex<int>::fmt(255, f); }, o), "");
  // Adds to the flags already set. The padding now consists of zeros between sign and digits:
  // "-00000012345".
  o.flags |= fmt::FLAG_SIGN_AWARE_ZERO_PAD;
  EXPECT_EQ(check_error_paths([](Formatter& f) { return fmt::Display<i128>::fmt(-12345, f); }, o), "");
}

// ---- pointers ------------------------------------------------------------------

TEST(Pointer, MinimalOrZeroPaddedHex) {
  const void* p = reinterpret_cast<const void*>(0x1234);
  const void* high = reinterpret_cast<const void*>(0xffff800000001000ull);
  // The alternate flag fills with zeros to 18 columns, "0x" and 16 digits for a 64-bit address. A
  // width given by the caller takes precedence: {:#20p} has 18 digits.
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:p}", p), "0x1234"},
      {zorv::format("{:#p}", p), "0x0000000000001234"},
      {zorv::format("{:#p}", high), "0xffff800000001000"},
      {zorv::format("{:10p}|{:<10p}|", p, p), "    0x1234|0x1234    |"},
      {zorv::format("{:#20p}", p), "0x000000000000001234"},
      {zorv::format("{:p}", static_cast<const void*>(nullptr)), "0x0"},
      {zorv::format("{:?}", nullptr), "0x0"},
      {zorv::format("{:?}", static_cast<const int*>(p)), "0x1234"},  // Debug of a raw pointer
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);
  EXPECT_EQ(std::string_view(zorv::format("{:#p}", p)).size(), 18u);
}

TEST(Pointer, RestoresWidthAndFlagsAlsoOnError) {
  const void* p = reinterpret_cast<const void*>(0xabc);
  for (long fail_at : {TestSink::NEVER, 0L, 1L}) {
    TestSink sink(fail_at);
    Formatter f(sink);
    f.set_flags(fmt::FLAG_ALTERNATE | fmt::FLAG_SIGN_PLUS);
    fmt::Result r = fmt::fmt_pointer(p, f);
    EXPECT_EQ(r.is_ok(), fail_at == TestSink::NEVER);
    // Flags and width have to be back in place even when an error is returned, as the caller may
    // go on using the formatter. The width was absent before and must be absent again, not 18.
    EXPECT_EQ(f.flags(), fmt::FLAG_ALTERNATE | fmt::FLAG_SIGN_PLUS);
    EXPECT_TRUE(f.width().is_none());
    if (r.is_ok()) EXPECT_EQ(sink.out, "+0x000000000000abc");  // the sign counts towards the 18
  }
  TestSink sink;
  Formatter f(sink);
  f.set_width(Some(usize(9)));
  ASSERT_TRUE(fmt::fmt_pointer(p, f).is_ok());
  EXPECT_EQ(sink.out, "    0xabc");
  EXPECT_EQ(f.flags(), 0u);
  EXPECT_EQ(*f.width(), 9u);
}

// ---- exponent forms ------------------------------------------------------------

TEST(IntExp, ScientificNotation) {
  // Trailing zeros move into the exponent: 100 is "1e2", while 1234 keeps its digits as "1.234e3".
  // 2^40 has 13 digits, hence E12.
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:e}|{:e}|{:e}|{:e}|{:e}", 0, 1, 99, 100, 1234), "0e0|1e0|9.9e1|1e2|1.234e3"},
      {zorv::format("{:+e}|{:e}|{:+e}", 5, -5, 0), "+5e0|-5e0|+0e0"},
      {zorv::format("{:E}|{:E}", 1234, u64(1) << 40), "1.234E3|1.099511627776E12"},
      {zorv::format("{:e}", std::numeric_limits<u64>::max()), "1.8446744073709551615e19"},
      {zorv::format("{:e}", std::numeric_limits<i64>::min()), "-9.223372036854775808e18"},
      {zorv::format("{:e}", std::numeric_limits<u128>::max()), "3.40282366920938463463374607431768211455e38"},
      {zorv::format("{:e}", std::numeric_limits<i128>::min()), "-1.70141183460469231731687303715884105728e38"},
      {zorv::format("{:e}|{:e}", pow10_128(20), pow10_128(38)), "1e20|1e38"},
      {zorv::format("{:e}|{:E}", u8(200), i16(-32768)), "2e2|-3.2768E4"},
      {zorv::format("{:e}", 1000000000001ull), "1.000000000001e12"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);
}

TEST(IntExp, PrecisionRoundsHalfUpAndCarries) {
  // Half-up looks at the first dropped digit of the exact value alone: 1449 to one place is 1.4,
  // because the 9 must not first turn 1.44 into 1.45. A carry through nines raises the exponent:
  // 999 is 9.99, becomes 10.0, and is written "1.0e3". Negative values round by magnitude, so
  // -1234567 gives "-1.235e6".
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:.1e}|{:.0e}|{:.3e}", 999, 95, 100), "1.0e3|1e2|1.000e2"},
      {zorv::format("{:.2e}|{:.1e}|{:.0e}", 1, 1250, 12), "1.00e0|1.3e3|1e1"},
      {zorv::format("{:.1e}|{:.2e}|{:.0e}|{:.0e}", 1249, 1249, 5, 9), "1.2e3|1.25e3|5e0|9e0"},
      {zorv::format("{:.1e}|{:.2e}|{:.0e}", 9999, 9999, 9999), "1.0e4|1.00e4|1e4"},
      {zorv::format("{:.1e}|{:.1e}", 1449, 1450), "1.4e3|1.5e3"},
      {zorv::format("{:.0e}|{:.1e}|{:.2e}", 0, 0, 10), "0e0|0.0e0|1.00e1"},
      {zorv::format("{:.3e}|{:.1e}", -1234567, -15), "-1.235e6|-1.5e1"},
      {zorv::format("{:.0e}|{:.1e}", std::numeric_limits<u128>::max(), std::numeric_limits<u128>::max()),
       "3e38|3.4e38"},
      {zorv::format("{:.37e}", std::numeric_limits<u128>::max()), "3.4028236692093846346337460743176821146e38"},
      {zorv::format("{:.0e}", std::numeric_limits<u64>::max()), "2e19"},
      {zorv::format("{:.2e}", pow10_128(38)), "1.00e38"},
      {zorv::format("{:.2E}", 12345), "1.23E4"},
      {zorv::format("{:.40e}", 1), "1.0000000000000000000000000000000000000000e0"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);
  // Long runs of appended zeros are never held in a buffer.
  std::string big = zorv_test::str(zorv::format("{:.200e}", 7));
  EXPECT_EQ(big, "7." + std::string(200, '0') + "e0");
}

TEST(IntExp, PaddedAsAWhole) {
  // Mantissa and exponent are padded as one unit: -5 at width 8 is a minus, four zeros and "5e0".
  // The zero flag overrides the alignment, so "<" makes no difference in "+05.00e0".
  const std::pair<String, const char*> cases[] = {
      {zorv::format("{:08e}|{:>8e}|{:<8e}|", -5, 1234, 1234), "-00005e0| 1.234e3|1.234e3 |"},
      {zorv::format("{:^9e}|{:*^10e}|", 1234, 1234), " 1.234e3 |*1.234e3**|"},
      {zorv::format("{:+08.2e}|{:<+08.2e}", 5, 5), "+05.00e0|+05.00e0"},
      {zorv::format("{:3e}|{:03e}", 1234, -1234), "1.234e3|-1.234e3"},
      {zorv::format("{:#e}", 10), "1e1"},  // no alternate form
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(zorv_test::str(got), want);
  Options o;
  o.flags = fmt::FLAG_SIGN_AWARE_ZERO_PAD;
  o.width = Some(usize(12));
  o.precision = Some(usize(3));
  EXPECT_EQ(check_error_paths([](Formatter& f) { return fmt::LowerExp<int>::fmt(-98765, f); }, o), "");
}

// ---- differential checks against std::to_chars ------------------------------------

template <class T>
std::string to_chars_str(T v, int base = 10) {
  char buf[160];
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  // to_chars writes no terminating zero, so the end comes from r.ptr.
  return std::string(buf, r.ptr);
}

// Decimal digits of a 128-bit magnitude, by repeated 128-bit division.
std::string reference_u128(u128 v) {
  std::string s;
  // The body runs before the test, so that 0 yields "0" and not an empty string. Digits appear
  // lowest first and are therefore inserted in front: 42 gives "2", then "42".
  do {
    s.insert(s.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// Random values of `bits` bits, uniformly over the bit lengths so that short
// numbers get as many samples as long ones.
template <class U>
U random_bits(std::mt19937_64& rng, int bits) {
  u128 raw = (u128(rng()) << 64) | rng();
  int len = int(rng() % u64(bits + 1));
  if (len == 0) return 0;
  // A shift by 128 is undefined, so a full-length value skips the mask. Length 3 masks with 7 and
  // gives 0 to 7; the top bit is not forced, so a value may be shorter than the drawn length.
  if (len < 128) raw &= (u128(1) << len) - 1;
  return U(raw);
}

template <class T>
void check_width(std::mt19937_64& rng, int samples) {
  using U = std::make_unsigned_t<T>;
  for (int i = 0; i < samples; ++i) {
    // Converting the unsigned pattern makes signed types negative when the top bit is set, which
    // needs a draw of the full length.
    T v = T(random_bits<U>(rng, int(sizeof(T) * 8)));
    ASSERT_EQ(display(v), to_chars_str(v)) << "width " << sizeof(T);
    // to_chars prints a negative number with a minus sign in any base, whereas {:x} shows the bit
    // pattern, so the reference uses the unsigned counterpart.
    U u = U(v);
    ASSERT_EQ(zorv_test::str(zorv::format("{:x}|{:o}|{:b}", v, v, v)),
              to_chars_str(u, 16) + "|" + to_chars_str(u, 8) + "|" + to_chars_str(u, 2));
  }
}

TEST(IntDifferential, DigitsWrittenInPlaceMatchTheOtherPaths) {
  // Onto a string with spare room the digits are written in place (twenty at a time,
  // the significant ones kept); without room they go through the padding routine.
  // Both must agree with to_chars around every power of ten and at the room's edge.
  std::vector<u64> values = {0, std::numeric_limits<u64>::max()};
  // p runs from 1 to 10^18, so that p * 10 reaches 10^19 and still fits in u64.
  for (u64 p = 1; p <= 10000000000000000000ull / 10; p *= 10)
    for (u64 d : {u64(0), u64(1)}) values.push_back(p * 10 - d), values.push_back(p + d);
  values.push_back(10000000000000000000ull);
  for (int bits = 1; bits < 64; ++bits) values.push_back(u64(1) << bits), values.push_back((u64(1) << bits) - 1);
  for (u64 v : values) {
    const std::string want = to_chars_str(v);
    // The longest u64 has 20 digits, so 19, 20 and 21 spare bytes lie around the point where it
    // just fits.
    for (usize spare : {usize(0), usize(19), usize(20), usize(21), usize(64)}) {
      String s = String::from("#");
      s.reserve_exact(spare);
      ASSERT_TRUE(zorv::write(s, "{}", v).is_ok());
      ASSERT_EQ(zorv_test::str(s), "#" + want) << spare;
      // Beyond the i64 maximum the value cannot be negated as i64. Zero is negated too but gets no
      // minus sign.
      if (v > u64(std::numeric_limits<i64>::max())) continue;
      String n = String::from("#");
      n.reserve_exact(spare);
      ASSERT_TRUE(zorv::write(n, "{}", -i64(v)).is_ok());
      ASSERT_EQ(zorv_test::str(n), (v == 0 ? "#" : "#-") + want) << spare;
    }
  }
  // Options still go through the padding routine.
  String s;
  s.reserve_exact(64);
  ASSERT_TRUE(zorv::write(s, "{:+}|{:5}|{:<4}|{:#}", 7, 42, -1, 9).is_ok());
  EXPECT_EQ(zorv_test::str(s), "+7|   42|-1  |9");
}

TEST(IntDifferential, MatchesToCharsForEveryWidth) {
  std::mt19937_64 rng(0x5eed2024);
  check_width<i8>(rng, 2000);
  check_width<u8>(rng, 2000);
  check_width<i16>(rng, 5000);
  check_width<u16>(rng, 5000);
  check_width<i32>(rng, 20000);
  check_width<u32>(rng, 20000);
  check_width<i64>(rng, 20000);
  check_width<u64>(rng, 20000);
  for (int i = 0; i < 20000; ++i) {
    u128 u = random_bits<u128>(rng, 128);
    ASSERT_EQ(display(u), reference_u128(u));
    i128 s = i128(u);
    // Subtracting from zero in u128 yields the magnitude without signed overflow, also for the
    // minimum, where 2^127 maps to itself.
    std::string want = s < 0 ? "-" + reference_u128(u128(0) - u) : reference_u128(u);
    ASSERT_EQ(display(s), want);
  }
}

// Scientific notation by rounding the decimal digit string: an independent way to
// the same result (half-up on the first dropped digit, carries through nines).
std::string reference_exp(const std::string& digits_in, Option<usize> precision) {
  std::string d = digits_in;
  // Taken before trailing zeros are dropped, since they count in the exponent: "1200" has exponent
  // 3 and digits "12". The input must hold at least one digit, or the subtraction wraps.
  usize exponent = d.size() - 1;
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  if (precision.is_some()) {
    usize keep = *precision + 1;
    if (d.size() > keep) {
      bool up = d[keep] >= '5';
      d.resize(keep);
      if (up) {
        // Walks left over nines, turning them into zeros. "999" kept to two digits becomes "00"
        // with i at 0, so a 1 is put in front, the last zero dropped and the exponent raised to 3:
        // "1.0e3". If the walk stops earlier, the digit there goes up by one: 1250 kept to "12"
        // becomes "13".
        usize i = keep;
        while (i > 0 && d[i - 1] == '9') d[--i] = '0';
        if (i == 0) {
          d.insert(d.begin(), '1');
          d.pop_back();
          ++exponent;
        } else {
          ++d[i - 1];
        }
      }
    }
    // Fills up short digit strings: "1" with precision 2 becomes "100" and prints as "1.00". After
    // a cut the length already matches.
    d.resize(keep, '0');
  }
  std::string out(1, d[0]);
  if (d.size() > 1) out += "." + d.substr(1);
  return out + "e" + std::to_string(exponent);
}

TEST(IntDifferential, ExponentFormsMatchDigitStringRounding) {
  std::mt19937_64 rng(0xe4e4);
  for (int i = 0; i < 20000; ++i) {
    u64 v = random_bits<u64>(rng, 64);
    // Values full of nines and zeros exercise the carries.
    if (i % 4 == 1) v = v / 1000 * 1000 + 999;
    if (i % 4 == 2) v -= v % 100000;
    std::string digits = to_chars_str(v);
    // Precision runs from 0 to 21, past the 19 decimals a 20-digit value can have, so both
    // rounding and appended zeros occur.
    usize p = usize(rng() % 22);
    ASSERT_EQ(zorv_test::str(zorv::format("{:e}", v)), reference_exp(digits, None)) << v;
    ASSERT_EQ(zorv_test::str(zorv::format("{:.1$e}", v, p)), reference_exp(digits, Some(p))) << v << " p=" << p;
  }
  for (int i = 0; i < 5000; ++i) {
    u128 v = random_bits<u128>(rng, 128);
    std::string digits = reference_u128(v);
    // Up to 41 decimals, again beyond the 38 that a 39-digit value can have.
    usize p = usize(rng() % 42);
    ASSERT_EQ(zorv_test::str(zorv::format("{:e}", v)), reference_exp(digits, None));
    ASSERT_EQ(zorv_test::str(zorv::format("{:.1$e}", v, p)), reference_exp(digits, Some(p))) << digits << " p=" << p;
  }
}

}  // namespace
