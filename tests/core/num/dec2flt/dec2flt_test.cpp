// The float-parsing driver: errors, special names and signs, the classic hard
// cases, and differential tests against the C library's strtod/strtof and
// std::from_chars on random decimal strings.
//
// The random tests run 10^6 strings in all (four shards). Set ZORV_PARSE_FLOAT_CASES
// to run more, for example ZORV_PARSE_FLOAT_CASES=10000000 for 10^7.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "tests/core/num/dec2flt/float_cases.hpp"
#include "tests/core/num/dec2flt/support.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/dec2flt/dec2flt.hpp"
#include "zorv/core/num/dec2flt/parse.hpp"
#include "zorv/core/num/from_str.hpp"

using zorv::u32;
using zorv::u64;
namespace d2f = zorv::num::dec2flt;
using zorv_test::debug;
using zorv_test::display;

namespace {

u64 bits(double d) {
  u64 b;
  std::memcpy(&b, &d, 8);
  return b;
}
u32 bits(float f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Our bits for s, or a marker for an error.
u64 ours64(const std::string& s) {
  auto r = d2f::dec2flt<double>(std::string_view(s));
  return r.is_ok() ? bits(r.value()) : ~u64(0);
}
u32 ours32(const std::string& s) {
  auto r = d2f::dec2flt<float>(std::string_view(s));
  return r.is_ok() ? bits(r.value()) : ~u32(0);
}

// Checks s against strtod and std::from_chars (double) and strtof and
// std::from_chars (float). The strings are plain decimals, which all three read
// the same way; from_chars takes no leading '+'.
::testing::AssertionResult agrees(const std::string& s) {
  const u64 ref64 = bits(std::strtod(s.c_str(), nullptr));
  const u32 ref32 = bits(std::strtof(s.c_str(), nullptr));
  const u64 got64 = ours64(s);
  const u32 got32 = ours32(s);
  if (got64 != ref64)
    return ::testing::AssertionFailure() << "double: " << s << " gives 0x" << std::hex << got64 << ", strtod 0x"
                                         << ref64;
  if (got32 != ref32)
    return ::testing::AssertionFailure() << "float: " << s << " gives 0x" << std::hex << got32 << ", strtof 0x"
                                         << ref32;
  const char* first = s.c_str() + (s[0] == '+' ? 1 : 0);
  const char* last = s.c_str() + s.size();
  double fd = 0;
  float ff = 0;
  const auto rd = std::from_chars(first, last, fd);
  const auto rf = std::from_chars(first, last, ff);
  // from_chars reports out-of-range results as errors and leaves the value alone.
  if (rd.ec == std::errc() && (rd.ptr != last || bits(fd) != got64))
    return ::testing::AssertionFailure() << "double: " << s << " disagrees with from_chars";
  if (rf.ec == std::errc() && (rf.ptr != last || bits(ff) != got32))
    return ::testing::AssertionFailure() << "float: " << s << " disagrees with from_chars";
  return ::testing::AssertionSuccess();
}

long total_cases() {
  const char* env = std::getenv("ZORV_PARSE_FLOAT_CASES");
  return env ? std::atol(env) : 1000000;
}

}  // namespace

TEST(Dec2flt, ErrorsAndTheirTexts) {
  EXPECT_EQ(d2f::dec2flt<double>("").error().kind(), d2f::FloatErrorKind::Empty);
  for (const char* s : {"-", "+", ".", "e", "1e", "1.5.3", " 1", "1 ", "1_0", "0x1p3", "--1", "+-1", "in", "infinit",
                        "infinityy", "nana", "-nan1", "1,5", "١"}) {
    EXPECT_EQ(d2f::dec2flt<double>(s).error().kind(), d2f::FloatErrorKind::Invalid) << s;
    EXPECT_EQ(d2f::dec2flt<float>(s).error().kind(), d2f::FloatErrorKind::Invalid) << s;
  }
  EXPECT_EQ(display(d2f::pfe_empty()), "cannot parse float from empty string");
  EXPECT_EQ(display(d2f::pfe_invalid()), "invalid float literal");
  EXPECT_EQ(d2f::pfe_invalid().description(), zorv::Str("invalid float literal"));
  EXPECT_EQ(debug(d2f::pfe_empty()), "ParseFloatError { kind: Empty }");
  EXPECT_EQ(debug(d2f::pfe_invalid()), "ParseFloatError { kind: Invalid }");
  EXPECT_EQ(std::string(std::string_view(zorv::format("[{:>24}]", d2f::pfe_invalid()))),
            "[   invalid float literal]");
}

TEST(Dec2flt, SpecialNamesSignsAndShortcuts) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* s : {"inf", "INF", "Inf", "infinity", "INFINITY", "InFiNiTy", "+inf"})
    EXPECT_EQ(zorv::parse<double>(s).unwrap(), inf) << s;
  EXPECT_EQ(zorv::parse<double>("-Infinity").unwrap(), -inf);
  EXPECT_EQ(zorv::parse<float>("-inf").unwrap(), -std::numeric_limits<float>::infinity());
  for (const char* s : {"nan", "NaN", "NAN", "+nan"}) {
    EXPECT_EQ(bits(zorv::parse<double>(s).unwrap()), 0x7FF8000000000000ULL) << s;
    EXPECT_EQ(bits(zorv::parse<float>(s).unwrap()), 0x7FC00000u) << s;
  }
  EXPECT_EQ(bits(zorv::parse<double>("-nan").unwrap()), 0xFFF8000000000000ULL);

  EXPECT_EQ(bits(zorv::parse<double>("-0").unwrap()), 0x8000000000000000ULL);
  EXPECT_EQ(bits(zorv::parse<double>("-0.0e-5").unwrap()), 0x8000000000000000ULL);
  EXPECT_EQ(bits(zorv::parse<float>("-.0").unwrap()), 0x80000000u);
  EXPECT_EQ(bits(zorv::parse<double>("+0").unwrap()), 0u);
  EXPECT_EQ(zorv::parse<double>("-1e400").unwrap(), -inf);
  EXPECT_EQ(bits(zorv::parse<double>("-1e-400").unwrap()), 0x8000000000000000ULL);

  // Exponents of 18 or more digits.
  EXPECT_EQ(zorv::parse<double>("1e100000000000000000").unwrap(), inf);
  EXPECT_EQ(zorv::parse<double>("-0.00001e100000000000000000").unwrap(), -inf);
  EXPECT_EQ(bits(zorv::parse<double>("1e-100000000000000000").unwrap()), 0u);
  EXPECT_EQ(bits(zorv::parse<double>("-9e-100000000000000000").unwrap()), 0x8000000000000000ULL);
  // A zero mantissa stays zero however large the exponent.
  EXPECT_EQ(bits(zorv::parse<double>("0e100000000000000000").unwrap()), 0u);
  EXPECT_EQ(bits(zorv::parse<double>("-000.000E+999999999999999999999").unwrap()), 0x8000000000000000ULL);
  EXPECT_EQ(bits(zorv::parse<float>(".0e100000000000000000").unwrap()), 0u);
  // 17-digit exponents are still values.
  EXPECT_EQ(zorv::parse<double>("0.0000000000000000001e99999999999999999").unwrap(), inf);
  EXPECT_EQ(bits(zorv::parse<double>("100000000000000000000e-99999999999999999").unwrap()), 0u);
}

// Values that sit exactly halfway, just off halfway, or beside the ends of the
// ranges, and long runs of zeros or nines after the significant digits.
TEST(Dec2flt, HardCases) {
  struct Known {
    const char* text;
    u64 f64;
  };
  const Known known[] = {
      {"9007199254740993", 0x4340000000000000ULL},              // 2^53 + 1: tie, down to even
      {"9007199254740995", 0x4340000000000002ULL},              // tie, up to even
      {"9007199254740993.00000000000000000000000001", 0x4340000000000001ULL},
      {"9007199254740992.99999999999999999999999999", 0x4340000000000000ULL},
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFFULL},       // the largest subnormal
      {"2.2250738585072012e-308", 0x0010000000000000ULL},       // the smallest normal
      {"4.9406564584124654e-324", 0x0000000000000001ULL},
      {"2.4703282292062328e-324", 0x0000000000000001ULL},
      {"2.4703282292062327e-324", 0x0000000000000000ULL},
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFFULL},
      {"1.7976931348623158e308", 0x7FEFFFFFFFFFFFFFULL},
      {"1.7976931348623159e308", 0x7FF0000000000000ULL},
      {"1e23", 0x44B52D02C7E14AF6ULL},
      {"0.1", 0x3FB999999999999AULL},
      {"0.30000000000000004", 0x3FD3333333333334ULL},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373EULL},
  };
  for (const Known& k : known) EXPECT_EQ(ours64(k.text), k.f64) << k.text;

  // The halfway point between 0 and the smallest subnormal (2^-1075), exactly: a
  // tie, down to zero; and a hair above it. The halfway point above the largest
  // double (2^1024 - 2^970): a tie, up to infinity; and a hair below it.
  const float_cases::Exact tiny = float_cases::exact_decimal(1, -1075);
  const float_cases::Exact huge = float_cases::exact_decimal((u64(1) << 54) - 1, 970);
  ASSERT_EQ(huge.exp10, 0);
  std::string below_huge = huge.digits;
  --below_huge.back();
  std::vector<std::string> cases = {
      tiny.digits + "e" + std::to_string(tiny.exp10),
      tiny.digits + "00000000000000000000001e" + std::to_string(tiny.exp10 - 23),
      huge.digits,
      below_huge + ".999999999",
      // Long runs of zeros or nines after the significant digits.
      "1.00000000000000011102230246251565404236316680908203125",  // 1 + 2^-53: tie, down
      "1.00000000000000011102230246251565404236316680908203124999999999999999999999999999999999",
      "1.00000000000000011102230246251565404236316680908203125000000000000000000000000000000001",
      "1.00000000000000033306690738754696212708950042724609375",  // 1 + 3 * 2^-53: tie, up
      "0.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
      "9.999999999999999999999999999999999999999999999999999999999e307",
      "9.999999999999999999999999999999999999999999999999999999999e308",
      "1.0000000000000000000000000000000000000000000000000000000000000000000000000001e-320",
      "8.5e-323",
      // Floats: around the halfway points of the 24-bit format.
      "16777217", "16777219", "16777217.000000000000000000000000001", "3.4028235677973366e38",
      "3.4028235677973362e38", "3.4028234663852886e38", "1.4012984643248170709237295832899161312802619418765e-45",
      "7.0064923216240853546186479164495806564013097093825e-46", "7.0064923216240853546186479164495806564013097093826e-46",
      "1.17549435e-38", "1.1754942807573643e-38", "1.00000005960464477539062500", "1.00000005960464477539062499",
      "1.00000005960464477539062501", "8.589973e9", "0.1", "3.25", "1.5e-45",
  };
  // Zeros around the digits, far from the point.
  cases.push_back("1." + std::string(1000, '0') + "1");
  cases.push_back("0." + std::string(400, '0') + "1e401");
  cases.push_back(std::string(400, '0') + "12345e-400");
  cases.push_back("123456789" + std::string(300, '0') + "e-300");
  cases.push_back("9007199254740993" + std::string(2000, '0') + "e-2000");
  cases.push_back("9007199254740993" + std::string(2000, '0') + "1e-2001");
  cases.push_back("0." + std::string(5000, '9'));
  // Very long inputs: the conversion must neither give up nor slow down to a crawl.
  cases.push_back("4." + std::string(200000, '9') + "e-324");
  cases.push_back(tiny.digits + std::string(100000, '0') + "1e" + std::to_string(tiny.exp10 - 100001));
  for (const std::string& s : cases) EXPECT_TRUE(agrees(s));
  // The tie between 0 and the smallest subnormal goes to zero (even), a hair above to it.
  EXPECT_EQ(ours64(cases[0]), 0u);
  EXPECT_EQ(ours64(cases[1]), 1u);
  EXPECT_EQ(ours64(cases[2]), 0x7FF0000000000000ULL);
  EXPECT_EQ(ours64(cases[3]), 0x7FEFFFFFFFFFFFFFULL);
}

// Every way to write the same value: leading and trailing zeros, the point moved,
// the exponent written with a sign, in upper case or padded.
TEST(Dec2flt, SpellingsOfOneValue) {
  for (const char* s : {"1.25", "01.25", "1.2500", "125e-2", "125E-2", "0.0125e+2", ".125e1", "12.5e-1", "1.25e0",
                        "1.25e-0000", "+1.25", "0000000000000000000000000000125e-00000000000000000000000000002"})
    EXPECT_EQ(zorv::parse<double>(s).unwrap(), 1.25) << s;
}

class Dec2fltDifferential : public ::testing::TestWithParam<int> {};

TEST_P(Dec2fltDifferential, RandomDecimalStrings) {
  const int shard = GetParam();
  constexpr int SHARDS = 4;
  const long n = total_cases() / SHARDS;
  float_cases::Generator gen(0x5eed0000u + u64(shard));
  long failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    const std::string s = gen.any(gen.chance(30));
    const ::testing::AssertionResult r = agrees(s);
    if (!r) {
      ++failures;
      ADD_FAILURE() << r.message();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, Dec2fltDifferential, ::testing::Range(0, 4));

TEST(Dec2flt, BoundIntermediateDigits) {
  const d2f::parse::Decimal d{dec2flt_test::bytes("123"), dec2flt_test::bytes("45"), 0};
  EXPECT_EQ(d2f::bound_intermediate_digits(d, 10), 15u);
  EXPECT_EQ(d2f::bound_intermediate_digits(d, 0), 5u);
  EXPECT_EQ(d2f::bound_intermediate_digits(d, -7), 5u + 7u + 17u);
}

// The inputs on which the exact comparison decides: long mantissas, large values
// with long fractions, and exact halfway points with hundreds of digits (exactly
// on, a hair above, a hair below), for doubles of every magnitude.
TEST(Dec2flt, LongInputsAgreeWithStrtod) {
  std::mt19937_64 rng(0x1a1f);
  long failures = 0;
  for (int i = 0; i < 3000 && failures < 10; ++i) {
    // A random double's significand m and exponent k (value m * 2^k), subnormals included.
    const int k = int(rng() % 2098) - 1074 - 52;
    const u64 m = k == -1074 ? rng() % (u64(1) << 52) : (u64(1) << 52) | (rng() >> 12);
    const float_cases::Exact value = float_cases::exact_decimal(m, k);
    const float_cases::Exact mid = float_cases::exact_decimal(2 * m + 1, k - 1);
    std::string above = mid.digits + "1", below = mid.digits;
    const size_t last = below.find_last_not_of('0');
    --below[last];
    for (size_t j = last + 1; j < below.size(); ++j) below[j] = '9';
    below += "999999999999999999";
    std::string frac = std::to_string(10000000000ull + rng() % 900000000000ull) + ".";
    for (int d = 0; d < 200; ++d) frac += char('0' + rng() % 10);
    const std::string cases[] = {
        value.digits + "e" + std::to_string(value.exp10),
        mid.digits + "e" + std::to_string(mid.exp10),
        above + "e" + std::to_string(mid.exp10 - 1),
        below + "e" + std::to_string(mid.exp10 - 18),
        frac,
        "0." + value.digits + "e" + std::to_string(value.exp10 + int(value.digits.size())),
    };
    for (const std::string& s : cases) {
      const ::testing::AssertionResult r = agrees(s);
      if (!r) {
        ++failures;
        ADD_FAILURE() << r.message();
      }
    }
  }
}
