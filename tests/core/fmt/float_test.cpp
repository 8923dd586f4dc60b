// Display, Debug, LowerExp and UpperExp of double and float through format strings:
// one table of the documented forms and flag combinations, the error contract of
// the sink, and differential runs against std::to_chars (shortest) and glibc's
// printf (exact).
//
// The random runs take 10^6 values each by default; ZORV_FLT2DEC_SCALE=10 makes
// them 10^7:
//   ZORV_FLT2DEC_SCALE=10 build/tests/zorv_unit_tests --gtest_filter='FloatFmtDifferential*'
// The check of all 2^32 floats is disabled by default (minutes in a release build):
//   build/tests/zorv_unit_tests --gtest_also_run_disabled_tests --gtest_filter='*AllFloats*'
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "tests/core/num/flt2dec/support.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using flt2dec_test::DigitsK;

template <class... Args>
std::string F(fmt::FormatStr<Args...> fs, const Args&... args) {
  return std::string(std::string_view(zorv::format(fs, args...)));
}

constexpr double DMAX = std::numeric_limits<double>::max();
constexpr double DMIN_SUB = std::numeric_limits<double>::denorm_min();
constexpr float FMAX = std::numeric_limits<float>::max();
constexpr float FMIN_SUB = std::numeric_limits<float>::denorm_min();
const double NEG_NAN = -std::numeric_limits<double>::quiet_NaN();

struct Case {
  std::string got;
  std::string want;
};

TEST(FloatFmt, Forms) {
  const Case cases[] = {
      // Display: shortest digits, always positional.
      {F("{}", 1.0), "1"},
      {F("{}", 0.1), "0.1"},
      {F("{}", 0.3), "0.3"},
      {F("{}", 123.456), "123.456"},
      {F("{}", 1e21), "1000000000000000000000"},
      {F("{}", 1e23), "100000000000000000000000"},
      {F("{}", 1e-7), "0.0000001"},
      {F("{}", DMAX), "17976931348623157" + std::string(292, '0')},
      {F("{}", DMIN_SUB), "0." + std::string(323, '0') + "5"},
      {F("{}", 3 * DMIN_SUB), "0." + std::string(322, '0') + "15"},
      {F("{}", 9007199254740993.0), "9007199254740992"},
      {F("{}", -2.5), "-2.5"},
      // Debug: at least one fractional digit, the sign of zero kept.
      {F("{:?}", 1.0), "1.0"},
      {F("{:?}", 0.1), "0.1"},
      {F("{:?}", 1e-7), "0.0000001"},
      {F("{:?}", 1e21), "1000000000000000000000.0"},
      {F("{:?}", -100.0), "-100.0"},
      // Zeros and signs.
      {F("{}", 0.0), "0"},
      {F("{}", -0.0), "0"},
      {F("{:?}", 0.0), "0.0"},
      {F("{:?}", -0.0), "-0.0"},
      {F("{:+}", 0.0), "+0"},
      {F("{:+}", -0.0), "+0"},
      {F("{:+?}", 0.0), "+0.0"},
      {F("{:+?}", -0.0), "-0.0"},
      {F("{:+}", 1.5), "+1.5"},
      {F("{:+}", -1.5), "-1.5"},
      {F("{:.1}", -0.0), "0.0"},
      {F("{:.1?}", -0.0), "-0.0"},
      // NaN and the infinities in every form.
      {F("{}", NAN), "NaN"},
      {F("{}", NEG_NAN), "NaN"},
      {F("{:+}", NEG_NAN), "NaN"},
      {F("{:?}", NEG_NAN), "NaN"},
      {F("{:e}", NAN), "NaN"},
      {F("{:.3}", NAN), "NaN"},
      {F("{:05}", NAN), "00NaN"},
      {F("{}", INFINITY), "inf"},
      {F("{}", -INFINITY), "-inf"},
      {F("{:+}", INFINITY), "+inf"},
      {F("{:?}", -INFINITY), "-inf"},
      {F("{:.3}", INFINITY), "inf"},
      {F("{:.3e}", -INFINITY), "-inf"},
      {F("{:E}", INFINITY), "inf"},
      {F("{:06}", -INFINITY), "-00inf"},
      // Exponential forms.
      {F("{:e}", 1234.5), "1.2345e3"},
      {F("{:e}", 0.001), "1e-3"},
      {F("{:e}", 0.0), "0e0"},
      {F("{:e}", -0.0), "0e0"},
      {F("{:+e}", -0.0), "+0e0"},
      {F("{:E}", 1e100), "1E100"},
      {F("{:E}", 1.5e-100), "1.5E-100"},
      {F("{:e}", 1.0), "1e0"},
      {F("{:e}", -12.0), "-1.2e1"},
      {F("{:e}", DMAX), "1.7976931348623157e308"},
      {F("{:e}", DMIN_SUB), "5e-324"},
      {F("{:.2e}", 1.0), "1.00e0"},
      {F("{:.2e}", 0.0), "0.00e0"},
      {F("{:.0e}", 0.0), "0e0"},
      {F("{:.0e}", 1.5), "2e0"},
      {F("{:.0e}", 2.5), "2e0"},  // exact tie to even
      {F("{:.1e}", 0.125), "1.2e-1"},
      {F("{:.2E}", 9.999), "1.00E1"},
      {F("{:.3e}", 1e300), "1.000e300"},
      {F("{:.20e}", 0.1), "1.00000000000000005551e-1"},
      {F("{:.1e}", DMIN_SUB), "4.9e-324"},
      {F("{:+.1e}", 1e-5), "+1.0e-5"},
      // Precision in positional notation: correctly rounded, exact ties to even,
      // and a tie with no digit kept rounds up.
      {F("{:.2}", 0.125), "0.12"},
      {F("{:.2}", 0.375), "0.38"},
      {F("{:.0}", 1.5), "2"},
      {F("{:.0}", 2.5), "2"},
      {F("{:.0}", 0.5), "1"},
      {F("{:.0}", -0.5), "-1"},
      {F("{:.0}", 0.4), "0"},
      {F("{:.1}", -0.001), "-0.0"},
      {F("{:.1?}", 0.05), "0.1"},  // stored as 0.05000000000000000277
      {F("{:.3}", 1.0), "1.000"},
      {F("{:.3?}", 1.0), "1.000"},
      {F("{:.0?}", 1.0), "1"},
      {F("{:.1}", 9.96), "10.0"},
      {F("{:.30}", 0.1), "0.100000000000000005551115123126"},
      {F("{:.2}", 1e21), "1000000000000000000000.00"},
      {F("{:.5}", DMIN_SUB), "0.00000"},
      {F("{:.1000}", 1.0), "1." + std::string(1000, '0')},
      {F("{:.*}", 3, 2.0), "2.000"},
      {F("{:.1$}", 2.0, 2), "2.00"},
      // Width, fill, alignment and sign-aware zero padding.
      {F("{:08}", -1.5), "-00001.5"},
      {F("{:*>8}", -1.5), "****-1.5"},
      {F("{:8}", -1.5), "    -1.5"},
      {F("{:<8}", 1.5), "1.5     "},
      {F("{:^8}", 1.5), "  1.5   "},
      {F("{:^+8}", 1.5), "  +1.5  "},
      {F("{:-^9?}", 1.0), "---1.0---"},
      {F("{:+08.2}", 3.14159), "+0003.14"},
      {F("{:<08}", -1.5), "-00001.5"},  // zero padding overrides the alignment
      {F("{:010e}", -1234.5), "-01.2345e3"},
      {F("{:012e}", -1234.5), "-0001.2345e3"},
      {F("{:>12.2E}", 1234.5), "      1.23E3"},
      {F("{:2}", 123.0), "123"},  // the width is a minimum
      {F("{:\u00e9>5}", 1.0), "\u00e9\u00e9\u00e9\u00e91"},
      {F("{:1$}", 2.0, 4), "   2"},
      // 32-bit floats decode as such: their own shortest digits.
      {F("{}", 0.1f), "0.1"},
      {F("{:?}", 1.0f), "1.0"},
      {F("{:?}", -0.0f), "-0.0"},
      {F("{}", 16777216.0f), "16777216"},
      {F("{}", FMAX), "34028235" + std::string(31, '0')},
      {F("{}", FMIN_SUB), "0." + std::string(44, '0') + "1"},
      {F("{:e}", FMIN_SUB), "1e-45"},
      {F("{:E}", 3.4028235e38f), "3.4028235E38"},
      {F("{:.3}", 0.1f), "0.100"},
      {F("{:.12}", 0.1f), "0.100000001490"},
      {F("{:.4e}", 0.1f), "1.0000e-1"},
      {F("{}", std::numeric_limits<float>::quiet_NaN()), "NaN"},
      {F("{:+}", -std::numeric_limits<float>::infinity()), "-inf"},
      {F("{:+08.1}", 2.25f), "+00002.2"},
      // Several floats in one string.
      {F("{} {:?} {:e} {:E}", 0.5, 0.5, 0.5, 0.5f), "0.5 0.5 5e-1 5E-1"},
      // A placeholder without options after one with options gets the defaults back.
      {F("{:+>10.2e}|{:e}|{:<+9E}|{:E}|{:5e}|{:e}", 1.5, 1.5, 2.5f, 2.5f, 7.0, 7.0), "++++1.50e0|1.5e0|+2.5E0   |2.5E0|  7e0|7e0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A failing sink stops the output at once and its error comes back, for each of
// the four entry points (shortest and exact, positional and exponential), with and
// without padding.
TEST(FloatFmt, SinkErrorsPropagate) {
  using zorv_test::check_error_paths;
  using zorv_test::Options;
  const double v = -1234.5e-10;
  auto display = [&](fmt::Formatter& f) { return fmt::Display<double>::fmt(v, f); };
  auto lower = [&](fmt::Formatter& f) { return fmt::LowerExp<double>::fmt(v, f); };
  auto debug_f = [&](fmt::Formatter& f) { return fmt::Debug<float>::fmt(float(v), f); };
  auto upper_f = [&](fmt::Formatter& f) { return fmt::UpperExp<float>::fmt(float(v), f); };
  Options plain;
  Options exact;
  exact.precision = Some(usize(200));
  Options padded;
  padded.width = Some(usize(300));
  padded.align = u8(fmt::Alignment::Center);
  padded.flags = fmt::FLAG_SIGN_PLUS;
  Options zero_padded = padded;
  zero_padded.flags |= fmt::FLAG_SIGN_AWARE_ZERO_PAD;
  zero_padded.precision = Some(usize(3));
  for (const Options& o : {plain, exact, padded, zero_padded}) {
    EXPECT_EQ(check_error_paths(display, o), "");
    EXPECT_EQ(check_error_paths(lower, o), "");
    EXPECT_EQ(check_error_paths(debug_f, o), "");
    EXPECT_EQ(check_error_paths(upper_f, o), "");
  }
}

// Without a width, a short text goes straight into a string's spare capacity (when
// at least 48 bytes and the writers' 32 bytes of scratch are spare), else through one
// write of a stack copy, and a text
// over 48 bytes through the parts. All three must give the same bytes, also at the
// edges of the spare room and of the 48-byte limit.
TEST(FloatFmt, TextInPlaceMatchesTheOtherPaths) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.5, 0.1, 1e21, 1e300, DMAX, DMIN_SUB, 123.456, -7.0e-300};
  // "0." and the zeros before the digit: texts of 44 to 52 bytes, with and without '-'.
  for (int k = 42; k <= 50; ++k) values.push_back(std::pow(10.0, -k)), values.push_back(-3 * std::pow(10.0, -k));
  for (double v : values) {
    zorv_test::TestSink plain;
    ASSERT_TRUE(zorv::write(plain, "{}|{:?}|{:e}|{:E}|{:.3}|{:.3e}|{}|{:?}", v, v, v, v, v, v, float(v), float(v)).is_ok());
    for (usize spare : {usize(0), usize(1), usize(47), usize(48), usize(49), usize(64), usize(79), usize(80),
                         usize(81), usize(200)}) {
      String s = String::from("#");
      s.reserve_exact(spare);
      ASSERT_TRUE(zorv::write(s, "{}|{:?}|{:e}|{:E}|{:.3}|{:.3e}|{}|{:?}", v, v, v, v, v, v, float(v), float(v)).is_ok());
      ASSERT_EQ(std::string(std::string_view(s)), "#" + plain.out) << v << " spare " << spare;
    }
  }
}

// ---- differential --------------------------------------------------------------
//
// The helpers below work in fixed char buffers: the suite runs unoptimised, and
// string building would cost more than the formatting under test.

template <class T>
T random_bits(std::mt19937_64& rng) {
  if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(u32(rng()));
  else return std::bit_cast<double>(rng());
}

// printf's "1.5e+03" as "1.5e3", "2e-05" as "2e-5".
std::string normalise_exp(std::string s) {
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  bool neg = s[e + 1] == '-';
  size_t i = e + 2;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return mant + (neg ? "e-" : "e") + s.substr(i);
}

// Decimal digits d1...dn and k of 0.d1...dn * 10^k.
struct Digits {
  char d[24];
  int n;
  int k;
};

// The shortest round-trip digits of std::to_chars for v > 0.
template <class T>
Digits to_chars_digits(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  Digits out{{}, 0, 0};
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') out.d[out.n++] = *p;
  ++p;
  bool neg = *p == '-';
  int x = 0;
  for (++p; p < r.ptr; ++p) x = x * 10 + (*p - '0');
  out.k = (neg ? -x : x) + 1;
  return out;
}

// The significant digits of a positional text (trailing zeros dropped).
Digits digits_of_fixed(std::string_view text) {
  Digits out{{}, 0, 0};
  int point = -1, seen = 0;
  bool leading = true;
  int lead = 0;
  for (char c : text) {
    if (c == '.') {
      point = seen;
      continue;
    }
    if (c < '0' || c > '9') continue;
    ++seen;
    if (leading && c == '0') {
      ++lead;
      continue;
    }
    leading = false;
    if (out.n < 24) out.d[out.n++] = c;
  }
  while (out.n > 0 && out.d[out.n - 1] == '0') --out.n;
  out.k = (point < 0 ? seen : point) - lead;
  return out;
}

DigitsK to_digitsk(const Digits& d) { return {std::string(d.d, size_t(d.n)), d.k}; }

// The digits laid out as Display (min_frac 0) or Debug (min_frac 1) prints them.
std::string_view positional(bool neg, const Digits& d, int min_frac, char* out) {
  char* p = out;
  if (neg) *p++ = '-';
  if (d.k <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', size_t(-d.k));
    p += -d.k;
    std::memcpy(p, d.d, size_t(d.n));
    p += d.n;
  } else if (d.k < d.n) {
    std::memcpy(p, d.d, size_t(d.k));
    p += d.k;
    *p++ = '.';
    std::memcpy(p, d.d + d.k, size_t(d.n - d.k));
    p += d.n - d.k;
  } else {
    std::memcpy(p, d.d, size_t(d.n));
    p += d.n;
    std::memset(p, '0', size_t(d.k - d.n));
    p += d.k - d.n;
  }
  int frac = d.k >= d.n ? 0 : d.n - d.k;
  if (frac < min_frac) {
    if (frac == 0) *p++ = '.';
    std::memset(p, '0', size_t(min_frac - frac));
    p += min_frac - frac;
  }
  return std::string_view(out, size_t(p - out));
}

// The digits laid out as LowerExp prints them.
std::string_view exponential(bool neg, const Digits& d, char* out) {
  char* p = out;
  if (neg) *p++ = '-';
  *p++ = d.d[0];
  if (d.n > 1) {
    *p++ = '.';
    std::memcpy(p, d.d + 1, size_t(d.n - 1));
    p += d.n - 1;
  }
  p += std::snprintf(p, 16, "e%d", d.k - 1);
  return std::string_view(out, size_t(p - out));
}

// The text of one format string applied to v, into reused strings.
template <class T>
struct Renderer {
  zorv::String a, b, c;
  std::string_view display(T v) { return run(a, [&] { return zorv::write(a, "{}", v); }); }
  std::string_view debug(T v) { return run(b, [&] { return zorv::write(b, "{:?}", v); }); }
  std::string_view lower_exp(T v) { return run(c, [&] { return zorv::write(c, "{:e}", v); }); }
  std::string_view fixed(T v, usize p) { return run(a, [&] { return zorv::write(a, "{:.*}", p, v); }); }
  std::string_view exp(T v, usize p) { return run(b, [&] { return zorv::write(b, "{:.*e}", p, v); }); }

  template <class Op>
  static std::string_view run(zorv::String& s, Op op) {
    s.clear();
    EXPECT_TRUE(op().is_ok());
    return std::string_view(s.as_str());
  }
};

// Display, Debug and LowerExp of v (shortest) against the digits of std::to_chars
// laid out in each form. The only difference allowed is the documented tie rule:
// when v lies exactly half way between two shortest candidates, the library takes
// the upper one (the digits are then checked to read back as v).
template <class T>
::testing::AssertionResult shortest_forms_match(Renderer<T>& r, T v, long* ties) {
  const bool neg = std::signbit(v);
  std::string_view display = r.display(v), debug = r.debug(v), exp = r.lower_exp(v);
  if (std::isinf(v) || v == 0) {
    std::string sign = neg ? "-" : "";
    bool ok = display == (v == 0 ? "0" : sign + "inf") && debug == (v == 0 ? sign + "0.0" : sign + "inf") &&
              exp == (v == 0 ? "0e0" : sign + "inf");
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << display << " " << debug << " " << exp;
  }
  Digits want = to_chars_digits(std::fabs(v));
  Digits got = digits_of_fixed(display);
  if (got.n != want.n || got.k != want.k || std::memcmp(got.d, want.d, size_t(got.n)) != 0) {
    if (!flt2dec_test::shortest_matches(std::fabs(v), to_digitsk(got)))
      return ::testing::AssertionFailure() << std::hexfloat << v << ": Display " << display << ", to_chars "
                                           << to_digitsk(want);
    *ties += 1;
    want = got;
  }
  char buf[512];
  if (display != positional(neg, want, 0, buf))
    return ::testing::AssertionFailure() << std::hexfloat << v << ": Display " << display << " for "
                                         << to_digitsk(want);
  if (debug != positional(neg, want, 1, buf))
    return ::testing::AssertionFailure() << std::hexfloat << v << ": Debug " << debug << " for " << to_digitsk(want);
  if (exp != exponential(neg, want, buf))
    return ::testing::AssertionFailure() << std::hexfloat << v << ": LowerExp " << exp << " for " << to_digitsk(want);
  return ::testing::AssertionSuccess();
}

template <class T>
void shortest_differential(u64 seed, long count) {
  std::mt19937_64 rng(seed);
  Renderer<T> r;
  long ties = 0;
  for (long i = 0; i < count; ++i) {
    T v = random_bits<T>(rng);
    if (std::isnan(v)) continue;
    ASSERT_TRUE(shortest_forms_match(r, v, &ties));
  }
  // Ties (each checked above) are a small minority: short decimals exactly half
  // way between two shortest candidates.
  EXPECT_LT(ties, count / 100);
}

TEST(FloatFmtDifferential, ShortestDoubles) { shortest_differential<double>(1, flt2dec_test::scaled(1000000)); }
TEST(FloatFmtDifferential, ShortestFloats) { shortest_differential<float>(2, flt2dec_test::scaled(1000000)); }

std::string printf_str(const char* format, int precision, double v) {
  char buf[1200];
  int n = std::snprintf(buf, sizeof buf, format, precision, v);
  return std::string(buf, size_t(n));
}

// Display and LowerExp with precision p in 0..40 against "%.*f" and "%.*e". glibc
// rounds exactly with ties to even, as the library does, except for a tie with no
// digit kept in positional notation (only +-0.5 at precision 0 among binary
// floats), which the library rounds up.
template <class T>
::testing::AssertionResult exact_forms_match(Renderer<T>& r, T v, int p) {
  std::string_view fixed = r.fixed(v, usize(p));
  std::string want = printf_str("%.*f", p, double(v));
  if (std::fabs(v) == 0.5 && p == 0) want = v < 0 ? "-1" : "1";
  if (v == 0 && std::signbit(v)) want.erase(0, 1);  // Display drops the sign of zero
  if (fixed != want)
    return ::testing::AssertionFailure() << std::hexfloat << v << std::defaultfloat << " {:." << p
                                         << "}: " << fixed << ", printf " << want;
  std::string_view exp = r.exp(v, usize(p));
  std::string want_exp = normalise_exp(printf_str("%.*e", p, double(v)));
  if (v == 0 && std::signbit(v)) want_exp.erase(0, 1);
  if (exp != want_exp)
    return ::testing::AssertionFailure() << std::hexfloat << v << std::defaultfloat << " {:." << p
                                         << "e}: " << exp << ", printf " << want_exp;
  return ::testing::AssertionSuccess();
}

template <class T>
void exact_differential(u64 seed, long count) {
  std::mt19937_64 rng(seed);
  Renderer<T> r;
  for (long i = 0; i < count; ++i) {
    T v = random_bits<T>(rng);
    if (!std::isfinite(v)) continue;
    // Random bit patterns are mostly far from 1, where "%f" is all zeros or
    // hundreds of digits; a third of the values are drawn from [1e-6, 1e9) instead.
    if (i % 3 == 0) v = T(std::ldexp(double(rng() >> 11) / double(u64(1) << 53), int(rng() % 50) - 20));
    ASSERT_TRUE(exact_forms_match(r, v, int(rng() % 41)));
  }
}

TEST(FloatFmtDifferential, ExactDoubles) { exact_differential<double>(3, flt2dec_test::scaled(50000)); }
TEST(FloatFmtDifferential, ExactFloats) { exact_differential<float>(4, flt2dec_test::scaled(100000)); }

// Every 32-bit pattern: Display, Debug and LowerExp against std::to_chars, and the
// Display text read back with strtof.
TEST(FloatFmtDifferential, DISABLED_AllFloats) {
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::atomic<u64> failures{0}, ties{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Renderer<float> r;
      long local_ties = 0;
      for (u64 bits = t; bits <= 0xffffffffu; bits += threads) {
        float v = std::bit_cast<float>(u32(bits));
        if (std::isnan(v)) {
          if (r.display(v) != "NaN" && failures.fetch_add(1) < 10) ADD_FAILURE() << "NaN " << bits;
          continue;
        }
        ::testing::AssertionResult ok = shortest_forms_match(r, v, &local_ties);
        if (ok && std::strtof(std::string(r.display(v)).c_str(), nullptr) != v) ok = ::testing::AssertionFailure() << "read back";
        if (!ok && failures.fetch_add(1) < 10) ADD_FAILURE() << std::hexfloat << v << ": " << ok.message();
      }
      ties += u64(local_ties);
    });
  }
  for (auto& th : pool) th.join();
  EXPECT_EQ(failures.load(), 0u);
  std::printf("all 2^32 floats: %llu failures, %llu ties rounded up\n", (unsigned long long)failures.load(),
              (unsigned long long)ties.load());
}

}  // namespace
