// Integer parsing: edge cases, the 128-bit limits, and differential tests against
// std::from_chars for every width and radix.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "tests/core/num/int_error_support.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/from_str.hpp"
#include "zorv/core/num/int_convert.hpp"

using zorv::i128;
using zorv::i16;
using zorv::i32;
using zorv::i64;
using zorv::i8;
using zorv::isize;
using zorv::u128;
using zorv::u16;
using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::num::from_str_radix;
using zorv::num::IntErrorKind;
using int_parse_test::kind_of;
using zorv_test::debug;
using zorv_test::display;

namespace {

// Parses integers from text and checks both the value and the exact error kind. Hand-picked cases
// cover signs, limits and the order in which errors are found. The differential test prints values
// with std::to_chars, damages some of the texts, and requires from_str_radix to agree with
// expected(), a model built on std::from_chars. The 128-bit types go through dec128 and round
// trips instead. Results are compared as plain ints, where -1 means success, the same value
// kind_of returns.
constexpr int OK = -1;
// The kinds are cast to int so that they compare directly with what kind_of returns.
constexpr int EMPTY = int(IntErrorKind::Empty);
constexpr int DIGIT = int(IntErrorKind::InvalidDigit);
constexpr int POS = int(IntErrorKind::PosOverflow);
constexpr int NEG = int(IntErrorKind::NegOverflow);

// What from_str_radix must give for s, worked out with std::from_chars (which takes
// no '+', accepts '-' only for signed types, and stops at the first non-digit).
template <class T>
std::pair<int, T> expected(const std::string& s, int radix) {
  if (s.empty()) return {EMPTY, 0};
  std::string body = s;
  if (s[0] == '+' || s[0] == '-') {
    // A sign with nothing after it is an invalid digit, not an empty string.
    if (s.size() == 1) return {DIGIT, 0};
    // The plus is stripped because from_chars would reject it. A minus stays in place for signed
    // types, so that the lowest value, whose magnitude has no positive counterpart, is parsed
    // correctly.
    if (s[0] == '+') body = s.substr(1);
    else if (!std::is_signed_v<T>) return {DIGIT, 0};
  }
  // from_chars would accept a second sign after our '+'.
  if (body.size() != s.size() && (body[0] == '-' || body[0] == '+')) return {DIGIT, 0};
  T v{};
  const char* end = body.data() + body.size();
  const auto r = std::from_chars(body.data(), end, v, radix);
  // Range is tested before leftover text, because the parser reports whichever comes first: "300x"
  // as u8 has overflowed before the x is reached. The sign still in body tells the two overflow
  // kinds apart.
  if (r.ec == std::errc::result_out_of_range) return {body[0] == '-' ? NEG : POS, 0};
  // A stop before the end means a stray byte after valid digits; any other error code means there
  // was no digit at all.
  if (r.ec != std::errc() || r.ptr != end) return {DIGIT, 0};
  return {OK, v};
}

template <class T>
std::string to_radix(T v, int radix, bool upper) {
  // The longest output is a 64-bit value in radix 2, with 64 digits and a sign.
  char buf[80];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, radix);
  std::string s(buf, r.ptr);
  if (upper)
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Random texts near the edges of T in a random radix: values near the limits and
// random values printed, then sometimes lengthened, prefixed with zeros or a sign,
// or given a stray byte.
template <class T>
void differential(u64 seed) {
  // A fixed seed makes a failing text come up again on the next run.
  std::mt19937_64 rng(seed);
  const T lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  const char stray[] = {' ', '_', 'x', '.', '+', '-', 'g', 'z', 'Z', '/', ':', '@', '[', '`', '{', '\xc3'};
  for (int i = 0; i < 40000; ++i) {
    // Radix 10 is drawn for a third of the rounds, and the rest spread over 2 to 36.
    const int radix = rng() % 3 == 0 ? 10 : int(2 + rng() % 35);
    T v;
    switch (rng() % 4) {
      // Up to two below the maximum, where one more digit overflows.
      case 0: v = T(hi - T(rng() % 3)); break;
      // Up to two above the minimum, which for unsigned types means 0, 1 or 2.
      case 1: v = T(lo + T(rng() % 3)); break;
      // The random shift varies the length of the number; without it nearly all 64-bit values
      // would have close to the full digit count.
      default: v = T(rng() >> (rng() % 64)); break;
    }
    std::string s = to_radix(v, radix, rng() % 2 == 0);
    switch (rng() % 8) {
      case 0: s += to_radix(T(rng() % u64(radix)), radix, false); break;  // one digit more
      // The zeros go after a minus sign, since in front of it they would make the text invalid
      // instead of merely longer.
      case 1: s.insert(s[0] == '-' ? 1 : 0, std::string(rng() % 30, '0')); break;
      // Unsigned types get a minus here too, which the model expects to be an invalid digit.
      case 2: if (s[0] != '-') s.insert(0, rng() % 2 ? "+" : "-"); break;
      // The position may be the very end. The list holds the ASCII neighbours of the digit and
      // letter ranges, such as '/' and ':', where an off-by-one range test would show; g and z are
      // valid digits in the larger radices.
      case 3: s.insert(rng() % (s.size() + 1), 1, stray[rng() % sizeof stray]); break;
      // The size test keeps the text from becoming empty.
      case 4: if (s.size() > 1) s.erase(rng() % s.size(), 1); break;
      default: break;
    }
    const auto want = expected<T>(s, radix);
    const auto got = from_str_radix<T>(std::string_view(s), u32(radix));
    // The kind is compared first, and the value is read only if the model expects success.
    ASSERT_EQ(kind_of(got), want.first) << "'" << s << "' radix " << radix;
    if (want.first == OK) {
      ASSERT_EQ(got.value(), want.second) << "'" << s << "' radix " << radix;
    }
  }
}

// Decimal text of a 128-bit value (std::to_chars has no strict-mode 128-bit form).
template <class T>
std::string dec128(T v) {
  const bool neg = v < 0;
  // Negating in the unsigned type works for the minimum too: -2^127 becomes 2^127, which i128
  // could not hold.
  u128 m = neg ? u128(0) - u128(v) : u128(v);
  std::string s;
  // The loop body runs at least once, so zero gives "0" and not an empty string.
  do {
    s.insert(s.begin(), char('0' + int(m % 10)));
    m /= 10;
  } while (m);
  return neg ? "-" + s : s;
}

}  // namespace

TEST(IntParse, EdgeCases) {
  EXPECT_EQ(kind_of(zorv::parse<i32>("")), EMPTY);
  EXPECT_EQ(kind_of(zorv::parse<u32>("")), EMPTY);
  // Lone and doubled signs, blanks, separators, a radix prefix and a full-width digit fail alike
  // for both types.
  for (const char* s : {"+", "-", " 1", "1 ", "1_000", "0x10", "\xef\xbc\x91", "--1", "+-1", "-+1", "1-", "a"}) {
    EXPECT_EQ(kind_of(zorv::parse<i32>(s)), DIGIT) << s;
    EXPECT_EQ(kind_of(zorv::parse<u32>(s)), DIGIT) << s;
  }
  EXPECT_EQ(zorv::parse<i32>("-0").unwrap(), 0);
  // An unsigned type rejects the minus sign itself, even where the value would be zero.
  EXPECT_EQ(kind_of(zorv::parse<u32>("-0")), DIGIT);
  EXPECT_EQ(zorv::parse<u8>("+7").unwrap(), 7);
  EXPECT_EQ(zorv::parse<u64>("00001").unwrap(), 1u);
  EXPECT_EQ(kind_of(zorv::parse<i8>("128")), POS);
  EXPECT_EQ(kind_of(zorv::parse<i8>("-129")), NEG);
  EXPECT_EQ(zorv::parse<i8>("-128").unwrap(), -128);
  EXPECT_EQ(zorv::parse<i8>("127").unwrap(), 127);
  EXPECT_EQ(kind_of(zorv::parse<u8>("256")), POS);
  EXPECT_EQ(zorv::parse<u8>("255").unwrap(), 255);
  // The first error decides: the overflow happens before the bad byte is read.
  EXPECT_EQ(kind_of(zorv::parse<i32>("99999999999x")), POS);
  EXPECT_EQ(kind_of(zorv::parse<i32>("-99999999999x")), NEG);
  // Here the x comes second, before the digits could overflow, so the invalid digit wins.
  EXPECT_EQ(kind_of(zorv::parse<i32>("9x9999999999")), DIGIT);
  EXPECT_EQ(kind_of(zorv::parse<u64>("18446744073709551616")), POS);
  EXPECT_EQ(zorv::parse<u64>("18446744073709551615").unwrap(), ~u64(0));
  EXPECT_EQ(zorv::parse<i64>("-9223372036854775808").unwrap(), std::numeric_limits<i64>::min());
  EXPECT_EQ(kind_of(zorv::parse<i64>("9223372036854775808")), POS);
  EXPECT_EQ(zorv::parse<isize>("-9223372036854775808").unwrap(), std::numeric_limits<isize>::min());
  EXPECT_EQ(zorv::parse<usize>("18446744073709551615").unwrap(), ~usize(0));
  // Radixes above 10 take letters in either case; radix 10 takes none.
  EXPECT_EQ(from_str_radix<u32>("fF", 16).unwrap(), 255u);
  // Both cases of z are 35, and 35 * 36 + 35 = 1295.
  EXPECT_EQ(from_str_radix<u32>("zZ", 36).unwrap(), 1295u);
  EXPECT_EQ(from_str_radix<i32>("-7f", 16).unwrap(), -127);
  // The magnitude 128 does not fit in an i8, so the sign has to be taken into account while the
  // digits are accumulated.
  EXPECT_EQ(from_str_radix<i8>("-10000000", 2).unwrap(), -128);
  EXPECT_EQ(kind_of(from_str_radix<u32>("a", 10)), DIGIT);
  EXPECT_EQ(kind_of(from_str_radix<u32>("g", 16)), DIGIT);
  EXPECT_EQ(kind_of(from_str_radix<u32>("2", 2)), DIGIT);
  EXPECT_EQ(from_str_radix<u32>("11", 2).unwrap(), 3u);
  // Long texts: leading zeros beyond the digit count that can never overflow.
  EXPECT_EQ(zorv::parse<u8>(std::string_view(std::string(100, '0') + "255")).unwrap(), 255);
  EXPECT_EQ(kind_of(zorv::parse<u8>(std::string_view(std::string(100, '0') + "256"))), POS);
  EXPECT_EQ(kind_of(zorv::parse<u64>(std::string_view(std::string(100, '9')))), POS);
}

TEST(IntParse, Limits128) {
  const i128 i_max = zorv::num::MAX_VALUE<i128>, i_min = zorv::num::MIN_VALUE<i128>;
  const u128 u_max = zorv::num::MAX_VALUE<u128>;
  // Checks the helper against a literal first, since the round trips below rely on it.
  EXPECT_EQ(dec128(u_max), "340282366920938463463374607431768211455");
  EXPECT_EQ(zorv::parse<u128>("340282366920938463463374607431768211455").unwrap(), u_max);
  EXPECT_EQ(kind_of(zorv::parse<u128>("340282366920938463463374607431768211456")), POS);
  EXPECT_EQ(zorv::parse<i128>("170141183460469231731687303715884105727").unwrap(), i_max);
  EXPECT_EQ(zorv::parse<i128>("-170141183460469231731687303715884105728").unwrap(), i_min);
  EXPECT_EQ(kind_of(zorv::parse<i128>("170141183460469231731687303715884105728")), POS);
  EXPECT_EQ(kind_of(zorv::parse<i128>("-170141183460469231731687303715884105729")), NEG);
  EXPECT_EQ(kind_of(zorv::parse<u128>("-1")), DIGIT);
  EXPECT_EQ(from_str_radix<u128>(std::string_view(std::string(32, 'f')), 16).unwrap(), u_max);
  // A one followed by 127 zeros is 2^127, which exists in i128 only as a negative number.
  EXPECT_EQ(from_str_radix<i128>(std::string_view("-1" + std::string(127, '0')), 2).unwrap(), i_min);
  // Random values round-trip through their decimal text.
  std::mt19937_64 rng(128);
  for (int i = 0; i < 20000; ++i) {
    // Two draws fill the 128 bits, and the shift of 0 to 127 varies the length of the number.
    const u128 u = (u128(rng()) << 64 | rng()) >> (rng() % 128);
    const i128 s = i128(u) * (rng() % 2 ? 1 : -1);
    ASSERT_EQ(zorv::parse<u128>(std::string_view(dec128(u))).unwrap(), u);
    ASSERT_EQ(zorv::parse<i128>(std::string_view(dec128(s))).unwrap(), s);
    // One digit more than a value near the top overflows.
    ASSERT_EQ(kind_of(zorv::parse<u128>(std::string_view(dec128(u_max - u128(rng() % 1000)) + "0"))), POS);
  }
}

TEST(IntParse, AgreesWithFromChars) {
  // Each type has its own seed, so the runs draw different sequences.
  differential<i8>(1);
  differential<u8>(2);
  differential<i16>(3);
  differential<u16>(4);
  differential<i32>(5);
  differential<u32>(6);
  differential<i64>(7);
  differential<u64>(8);
  differential<isize>(9);
  differential<usize>(10);
}

TEST(IntParseDeathTest, RadixOutOfRange) {
  // The text is valid, so the radix alone can cause the panic. 37 is the first value above the
  // range and, below, 1 is the last one under it.
  EXPECT_DEATH((void)from_str_radix<u32>("1", 37),
               "panicked at 'from_str_radix_int: must lie in the range `\\[2, 36\\]` - found 37', "
               "zorv/core/num/int_parse:");
  EXPECT_DEATH((void)from_str_radix<i128>("1", 1), "must lie in the range `\\[2, 36\\]` - found 1'");
  EXPECT_DEATH((void)from_str_radix<u8>("", 0), "found 0'");
}

TEST(IntParseDeathTest, UnwrapShowsTheError) {
  EXPECT_DEATH((void)zorv::parse<u8>("300").unwrap(),
               "called `Result::unwrap\\(\\)` on an `Err` value: ParseIntError \\{ kind: PosOverflow \\}");
}
