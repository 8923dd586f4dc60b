// Integer parsing, non-zero types, checked conversions, and the bool and char
// parsers: edge cases, error texts, and differential tests against
// std::from_chars for every width and radix.
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <string>
#include <system_error>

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

namespace {

// Renders v with `{}` and copies the text into a std::string that gtest can compare and print. The
// copy has to happen inside this one expression, because the view points at a temporary that dies
// at its end.
template <class T>
std::string show(const T& v) {
  return std::string(std::string_view(zorv::format("{}", v)));
}
// Works like show, but with `{:?}`, so it yields the Debug form.
template <class T>
std::string dbg(const T& v) {
  return std::string(std::string_view(zorv::format("{:?}", v)));
}

// The kind of the error, or a marker for success.
template <class T>
int kind_of(const zorv::Result<T, zorv::num::ParseIntError>& r) {
  return r.is_ok() ? -1 : int(r.error().kind());
}
// Stands beside the error kinds as plain ints, so one ASSERT_EQ can compare success and failure
// alike; it must stay different from the number of every kind.
constexpr int OK = -1;
constexpr int EMPTY = int(IntErrorKind::Empty);
constexpr int DIGIT = int(IntErrorKind::InvalidDigit);
constexpr int POS = int(IntErrorKind::PosOverflow);
constexpr int NEG = int(IntErrorKind::NegOverflow);
constexpr int ZERO = int(IntErrorKind::Zero);

// What from_str_radix must give for s, worked out with std::from_chars (which takes
// no '+', accepts '-' only for signed types, and stops at the first non-digit).
template <class T>
std::pair<int, T> expected(const std::string& s, int radix) {
  // Empty text has a kind of its own and is settled first, so s[0] below is a real character.
  if (s.empty()) return {EMPTY, 0};
  std::string body = s;
  // A lone sign is a bad digit, not an empty text. The '+' is cut off because from_chars refuses
  // it, while a '-' stays in body for signed types. Unsigned types refuse '-' whatever follows,
  // even in "-0".
  if (s[0] == '+' || s[0] == '-') {
    if (s.size() == 1) return {DIGIT, 0};
    if (s[0] == '+') body = s.substr(1);
    else if (!std::is_signed_v<T>) return {DIGIT, 0};
  }
  // from_chars would accept a second sign after our '+'.
  if (body.size() != s.size() && (body[0] == '-' || body[0] == '+')) return {DIGIT, 0};
  T v{};
  const char* end = body.data() + body.size();
  const auto r = std::from_chars(body.data(), end, v, radix);
  // from_chars reads the whole run of digits before it reports a range error, so "99999999999x"
  // counts as overflow for i32 although a bad byte follows. That matches a parser which stops at
  // its first error.
  if (r.ec == std::errc::result_out_of_range) return {body[0] == '-' ? NEG : POS, 0};
  // Two failures meet here: no digit at the start gives an error code, and a stray byte after good
  // digits leaves r.ptr short of the end. "12x" in radix 10 yields v = 12 with r.ptr at the 'x',
  // and must still be rejected.
  if (r.ec != std::errc() || r.ptr != end) return {DIGIT, 0};
  return {OK, v};
}

template <class T>
std::string to_radix(T v, int radix, bool upper) {
  // The longest text is a 64-bit value in radix 2, with 64 digits and a sign, so 80 bytes always
  // suffice and r.ec needs no check.
  char buf[80];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, radix);
  std::string s(buf, r.ptr);
  // to_chars writes lower-case letters only. The cast keeps the argument of toupper in the range
  // it accepts; digits and '-' pass unchanged.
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
  // Most of these sit just outside a digit range: '/' and ':' around 0-9, '@' and '[' around A-Z,
  // '`' and '{' around a-z. The letters depend on the radix: 'g' is a digit from radix 17 on, 'z'
  // only in radix 36.
  const char stray[] = {' ', '_', 'x', '.', '+', '-', 'g', 'z', 'Z', '/', ':', '@', '[', '`', '{', '\xc3'};
  for (int i = 0; i < 40000; ++i) {
    // Radix 10 gets at least a third of the rounds; the rest spread over 2 to 36.
    const int radix = rng() % 3 == 0 ? 10 : int(2 + rng() % 35);
    T v;
    // A quarter of the values lie within 2 of the maximum and a quarter within 2 of the minimum.
    // The other half are random bits shifted right by 0 to 63, which varies their length before
    // the cast cuts them to T.
    switch (rng() % 4) {
      case 0: v = T(hi - T(rng() % 3)); break;
      case 1: v = T(lo + T(rng() % 3)); break;
      default: v = T(rng() >> (rng() % 64)); break;
    }
    std::string s = to_radix(v, radix, rng() % 2 == 0);
    // Cases 0 to 4 alter the text and the other three of eight leave it alone, so valid values are
    // tested often too.
    switch (rng() % 8) {
      // Near a limit the extra digit overflows: 127 becomes 1270 or more in radix 10, too large
      // for i8.
      case 0: s += to_radix(T(rng() % u64(radix)), radix, false); break;  // one digit more
      // The zeros go behind a minus sign, as "-5" to "-005"; in front of it they would make the
      // sign a bad digit.
      case 1: s.insert(s[0] == '-' ? 1 : 0, std::string(rng() % 30, '0')); break;
      case 2: if (s[0] != '-') s.insert(0, rng() % 2 ? "+" : "-"); break;
      // The position may equal the size, so the byte can also land at the very end.
      case 3: s.insert(rng() % (s.size() + 1), 1, stray[rng() % sizeof stray]); break;
      // Single-character texts are kept whole, so this never produces an empty one. Erasing may
      // leave a lone "-" or drop the sign.
      case 4: if (s.size() > 1) s.erase(rng() % s.size(), 1); break;
      default: break;
    }
    const auto want = expected<T>(s, radix);
    const auto got = from_str_radix<T>(std::string_view(s), u32(radix));
    ASSERT_EQ(kind_of(got), want.first) << "'" << s << "' radix " << radix;
    // On failure expected returns 0 merely as a filler, so values are compared only after a
    // success.
    if (want.first == OK) {
      ASSERT_EQ(got.value(), want.second) << "'" << s << "' radix " << radix;
    }
  }
}

// Decimal text of a 128-bit value (std::to_chars has no strict-mode 128-bit form).
template <class T>
std::string dec128(T v) {
  const bool neg = v < 0;
  // The subtraction is done unsigned because the minimum has no positive counterpart in i128: for
  // -2^127 it gives the magnitude 2^127 without signed overflow.
  u128 m = neg ? u128(0) - u128(v) : u128(v);
  std::string s;
  // The body runs once even for m = 0, which gives "0" instead of an empty text.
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
  // No spaces, separators or radix prefixes are skipped, and one sign at most is taken. The bytes
  // ef bc 91 are the UTF-8 form of the fullwidth digit one, which does not count as a digit.
  for (const char* s : {"+", "-", " 1", "1 ", "1_000", "0x10", "\xef\xbc\x91", "--1", "+-1", "-+1", "1-", "a"}) {
    EXPECT_EQ(kind_of(zorv::parse<i32>(s)), DIGIT) << s;
    EXPECT_EQ(kind_of(zorv::parse<u32>(s)), DIGIT) << s;
  }
  EXPECT_EQ(zorv::parse<i32>("-0").unwrap(), 0);
  // The minus sign itself is the error for an unsigned type, although the value would be 0.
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
  // Here the bad byte comes second, before enough digits are read to overflow.
  EXPECT_EQ(kind_of(zorv::parse<i32>("9x9999999999")), DIGIT);
  EXPECT_EQ(kind_of(zorv::parse<u64>("18446744073709551616")), POS);
  EXPECT_EQ(zorv::parse<u64>("18446744073709551615").unwrap(), ~u64(0));
  EXPECT_EQ(zorv::parse<i64>("-9223372036854775808").unwrap(), std::numeric_limits<i64>::min());
  EXPECT_EQ(kind_of(zorv::parse<i64>("9223372036854775808")), POS);
  // This limit and the next one expect isize and usize to be 64 bits wide.
  EXPECT_EQ(zorv::parse<isize>("-9223372036854775808").unwrap(), std::numeric_limits<isize>::min());
  EXPECT_EQ(zorv::parse<usize>("18446744073709551615").unwrap(), ~usize(0));
  // Radixes above 10 take letters in either case; radix 10 takes none.
  EXPECT_EQ(from_str_radix<u32>("fF", 16).unwrap(), 255u);
  // 'z' counts 35 in either case, so the value is 35 * 36 + 35 = 1295.
  EXPECT_EQ(from_str_radix<u32>("zZ", 36).unwrap(), 1295u);
  EXPECT_EQ(from_str_radix<i32>("-7f", 16).unwrap(), -127);
  // The magnitude 128 exceeds the i8 maximum of 127, yet the negative value is in range and must
  // be accepted.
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
  // Checks dec128 against a literal first, since the random part below relies on it.
  EXPECT_EQ(dec128(u_max), "340282366920938463463374607431768211455");
  EXPECT_EQ(zorv::parse<u128>("340282366920938463463374607431768211455").unwrap(), u_max);
  EXPECT_EQ(kind_of(zorv::parse<u128>("340282366920938463463374607431768211456")), POS);
  EXPECT_EQ(zorv::parse<i128>("170141183460469231731687303715884105727").unwrap(), i_max);
  EXPECT_EQ(zorv::parse<i128>("-170141183460469231731687303715884105728").unwrap(), i_min);
  EXPECT_EQ(kind_of(zorv::parse<i128>("170141183460469231731687303715884105728")), POS);
  EXPECT_EQ(kind_of(zorv::parse<i128>("-170141183460469231731687303715884105729")), NEG);
  EXPECT_EQ(kind_of(zorv::parse<u128>("-1")), DIGIT);
  // 32 hex digits of 4 bits each fill all 128 bits.
  EXPECT_EQ(from_str_radix<u128>(std::string_view(std::string(32, 'f')), 16).unwrap(), u_max);
  EXPECT_EQ(from_str_radix<i128>(std::string_view("-1" + std::string(127, '0')), 2).unwrap(), i_min);
  // Random values round-trip through their decimal text.
  std::mt19937_64 rng(128);
  for (int i = 0; i < 20000; ++i) {
    // Two draws fill 128 bits. Without the shift by 0 to 127, nearly all values would have 38 or
    // 39 digits and short texts would go untested.
    const u128 u = (u128(rng()) << 64 | rng()) >> (rng() % 128);
    const i128 s = i128(u) * (rng() % 2 ? 1 : -1);
    ASSERT_EQ(zorv::parse<u128>(std::string_view(dec128(u))).unwrap(), u);
    ASSERT_EQ(zorv::parse<i128>(std::string_view(dec128(s))).unwrap(), s);
    // One digit more than a value near the top overflows.
    ASSERT_EQ(kind_of(zorv::parse<u128>(std::string_view(dec128(u_max - u128(rng() % 1000)) + "0"))), POS);
  }
}

// The 128-bit types are not in this list because the helpers rest on std::to_chars and
// std::from_chars; Limits128 covers them through dec128.
TEST(IntParse, AgreesWithFromChars) {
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
  // The pattern is a regular expression, so the brackets of the range are escaped to match
  // literally.
  EXPECT_DEATH((void)from_str_radix<u32>("1", 37),
               "panicked at 'from_str_radix_int: must lie in the range `\\[2, 36\\]` - found 37', "
               "zorv/core/num/int_parse:");
  EXPECT_DEATH((void)from_str_radix<i128>("1", 1), "must lie in the range `\\[2, 36\\]` - found 1'");
  // An empty text with a bad radix must panic instead of returning the Empty error: the radix is
  // checked first.
  EXPECT_DEATH((void)from_str_radix<u8>("", 0), "found 0'");
}

TEST(NonZero, ConstructionAndParsing) {
  EXPECT_FALSE(zorv::NonZeroU32::new_(0).is_some());
  EXPECT_EQ(zorv::NonZeroU32::new_(5).unwrap().get(), 5u);
  EXPECT_EQ(show(zorv::NonZeroI16::new_(-12).unwrap()), "-12");
  EXPECT_EQ(dbg(zorv::NonZeroU8::new_(200).unwrap()), "200");
  EXPECT_EQ(std::string(std::string_view(zorv::format("{:#x}", zorv::NonZeroU64::new_(255).unwrap()))), "0xff");
  // The order is that of the signed values; compared as raw bytes, -1 would be 255 and come last.
  EXPECT_LT(zorv::NonZeroI8::new_(-1).unwrap(), zorv::NonZeroI8::new_(1).unwrap());

  EXPECT_EQ(zorv::parse<zorv::NonZeroU8>("00001").unwrap().get(), 1);
  EXPECT_EQ(zorv::parse<zorv::NonZeroI128>("-170141183460469231731687303715884105728").unwrap().get(),
            zorv::num::MIN_VALUE<i128>);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU32>("0")), ZERO);
  // "-0" is a valid i64 with the value 0, so the refusal comes from the non-zero rule and not from
  // the digits.
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroI64>("-0")), ZERO);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroUsize>("000")), ZERO);
  // Errors of the underlying type pass through.
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU8>("")), EMPTY);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU8>("-1")), DIGIT);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroI8>("-129")), NEG);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroIsize>("99999999999999999999")), POS);
}

TEST(TryFromInt, CheckedNarrowing) {
  using zorv::num::try_from;
  EXPECT_EQ(try_from<u8>(200).unwrap(), 200);
  EXPECT_TRUE(try_from<u8>(256).is_err());
  // Range is judged by value, not by bits: a plain cast would turn -1 into 255.
  EXPECT_TRUE(try_from<u8>(-1).is_err());
  EXPECT_EQ(try_from<i8>(-128).unwrap(), -128);
  EXPECT_TRUE(try_from<i8>(-129).is_err());
  EXPECT_TRUE(try_from<i8>(u8(128)).is_err());
  EXPECT_EQ(try_from<u32>(i64(4294967295)).unwrap(), 4294967295u);
  EXPECT_TRUE(try_from<u32>(i64(4294967296)).is_err());
  EXPECT_TRUE(try_from<i64>(~u64(0)).is_err());
  EXPECT_EQ(try_from<u64>(std::numeric_limits<i64>::max()).unwrap(), u64(std::numeric_limits<i64>::max()));
  EXPECT_TRUE(try_from<u64>(std::numeric_limits<i64>::min()).is_err());
  EXPECT_TRUE(try_from<i64>(zorv::num::MAX_VALUE<u128>).is_err());
  EXPECT_TRUE(try_from<u128>(zorv::num::MIN_VALUE<i128>).is_err());
  EXPECT_EQ(try_from<i128>(u128(1) << 126).unwrap(), i128(u128(1) << 126));
  // 2^127 is one past the i128 maximum; the line above takes 2^126, the highest single bit that
  // fits.
  EXPECT_TRUE(try_from<i128>(u128(1) << 127).is_err());
  EXPECT_EQ(try_from<i16>(i128(-32768)).unwrap(), -32768);
  EXPECT_EQ(try_from<u16>(u8(7)).unwrap(), 7);
  // Every i16 value against u8 and i8.
  for (int v = -32768; v <= 32767; ++v) {
    // v is an int, so the loop can step to 32768 and end; an i16 counter could never exceed 32767.
    ASSERT_EQ(try_from<u8>(i16(v)).is_ok(), v >= 0 && v <= 255);
    ASSERT_EQ(try_from<i8>(i16(v)).is_ok(), v >= -128 && v <= 127);
  }
  // Evaluated at compile time, so fits must stay usable in constant expressions.
  static_assert(!zorv::num::fits<u8>(300) && zorv::num::fits<i8>(-128));
}

TEST(SimpleParse, BoolAndChar) {
  EXPECT_TRUE(zorv::parse<bool>("true").unwrap());
  EXPECT_FALSE(zorv::parse<bool>("false").unwrap());
  // Only the two exact spellings pass: no other case, no trimming, no prefix such as "tru" and no
  // longer text such as "falsee".
  for (const char* s : {"", "True", "FALSE", " true", "true ", "1", "0", "yes", "tru", "falsee"})
    EXPECT_TRUE(zorv::parse<bool>(s).is_err()) << s;

  EXPECT_EQ(zorv::parse<char32_t>("x").unwrap(), U'x');
  // Two bytes but one code point: the length is counted in characters, not bytes.
  EXPECT_EQ(zorv::parse<char32_t>("\xc3\xa9").unwrap(), U'\u00e9');
  EXPECT_EQ(zorv::parse<char32_t>("\xf0\x9f\x98\x80").unwrap(), U'\U0001F600');
  using zorv::char_::CharErrorKind;
  EXPECT_EQ(zorv::parse<char32_t>("").error().kind(), CharErrorKind::EmptyString);
  EXPECT_EQ(zorv::parse<char32_t>("ab").error().kind(), CharErrorKind::TooManyChars);
  // The literal is split because 'e' is a hex digit and would otherwise be read as part of the
  // \xa9 escape.
  EXPECT_EQ(zorv::parse<char32_t>("\xc3\xa9" "e").error().kind(), CharErrorKind::TooManyChars);
  EXPECT_EQ(zorv::parse<char32_t>("e\xcc\x81").error().kind(), CharErrorKind::TooManyChars);  // e + combining accent
}

// Display, description and Debug of every error value.
TEST(ParseErrors, TextsAndDebugForms) {
  using zorv::num::ParseIntError;
  struct Case {
    IntErrorKind kind;
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {IntErrorKind::Empty, "cannot parse integer from empty string", "ParseIntError { kind: Empty }"},
      {IntErrorKind::InvalidDigit, "invalid digit found in string", "ParseIntError { kind: InvalidDigit }"},
      {IntErrorKind::PosOverflow, "number too large to fit in target type", "ParseIntError { kind: PosOverflow }"},
      {IntErrorKind::NegOverflow, "number too small to fit in target type", "ParseIntError { kind: NegOverflow }"},
      {IntErrorKind::Zero, "number would be zero for non-zero type", "ParseIntError { kind: Zero }"},
  };
  for (const Case& c : cases) {
    // The error is built straight from its kind, so its texts are checked apart from the parser.
    const ParseIntError e(c.kind);
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(show(e), c.text);
    EXPECT_EQ(e.description(), zorv::Str(c.text));
    EXPECT_EQ(dbg(e), c.debug);
  }
  EXPECT_EQ(dbg(IntErrorKind::PosOverflow), "PosOverflow");
  // The text has 29 characters, so width 34 leaves 5 fill dashes; centring puts 2 on the left and
  // the odd one goes right, making 3.
  EXPECT_EQ(std::string(std::string_view(zorv::format("{:-^34}", ParseIntError(IntErrorKind::InvalidDigit)))),
            "--invalid digit found in string---");

  const zorv::num::TryFromIntError t;
  EXPECT_EQ(show(t), "out of range integral type conversion attempted");
  EXPECT_EQ(t.description(), zorv::Str("out of range integral type conversion attempted"));
  EXPECT_EQ(dbg(t), "TryFromIntError(())");
  EXPECT_EQ(dbg(zorv::num::try_from<u8>(-1)), "Err(TryFromIntError(()))");

  const zorv::str::ParseBoolError b;
  EXPECT_EQ(show(b), "provided string was not `true` or `false`");
  // For this error the description differs from the Display text, unlike the integer errors above.
  EXPECT_EQ(b.description(), zorv::Str("failed to parse bool"));
  EXPECT_EQ(dbg(b), "ParseBoolError { _priv: () }");

  using zorv::char_::CharErrorKind;
  using zorv::char_::ParseCharError;
  EXPECT_EQ(show(ParseCharError(CharErrorKind::EmptyString)), "cannot parse char from empty string");
  EXPECT_EQ(show(ParseCharError(CharErrorKind::TooManyChars)), "too many characters in string");
  EXPECT_EQ(ParseCharError(CharErrorKind::TooManyChars).description(), zorv::Str("too many characters in string"));
  EXPECT_EQ(dbg(ParseCharError(CharErrorKind::EmptyString)), "ParseCharError { kind: EmptyString }");
  EXPECT_EQ(dbg(ParseCharError(CharErrorKind::TooManyChars)), "ParseCharError { kind: TooManyChars }");
}

TEST(IntParseDeathTest, UnwrapShowsTheError) {
  // Parentheses and braces are escaped because the pattern is a regular expression.
  EXPECT_DEATH((void)zorv::parse<u8>("300").unwrap(),
               "called `Result::unwrap\\(\\)` on an `Err` value: ParseIntError \\{ kind: PosOverflow \\}");
}
