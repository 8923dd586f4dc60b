// Helpers shared by the digit-generator tests: running a generator on a float and
// getting its digits as a string, and the reference digits of std::to_chars and
// printf.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorv/core/num/flt2dec/decoder.hpp"
#include "zorv/core/num/flt2dec/digits.hpp"

namespace flt2dec_test {

using zorv::i16;
using zorv::u8;
using zorv::usize;

// Digits and exponent k of 0.digits * 10^k.
struct DigitsK {
  std::string digits;
  int k;
  bool operator==(const DigitsK&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const DigitsK& d) {
  return os << "(\"" << d.digits << "\", " << d.k << ")";
}

// A count of random inputs, multiplied by the environment variable
// ZORV_FLT2DEC_SCALE when it is set: ZORV_FLT2DEC_SCALE=10 turns the suite's 10^6
// random floats and doubles into 10^7.
inline long scaled(long count) {
  const char* s = std::getenv("ZORV_FLT2DEC_SCALE");
  long k = s ? std::atol(s) : 1;
  return count * (k > 0 ? k : 1);
}

inline DigitsK from(const zorv::flt2dec::Digits& r) {
  return {std::string(reinterpret_cast<const char*>(r.digits.data()), r.digits.len()), r.k};
}

template <class F>
zorv::flt2dec::decoder::Decoded decoded(F v) {
  auto r = zorv::flt2dec::decoder::decode(v);
  EXPECT_TRUE(r.full.is_finite()) << v;
  return r.full.finite();
}

// A shortest generator (Grisu wrapper, Grisu fast path or Dragon) on v.
template <class Gen, class F>
DigitsK shortest(Gen gen, F v) {
  u8 buf[zorv::flt2dec::MAX_SIG_DIGITS];
  return from(gen(decoded(v), zorv::Slice<u8>(buf)));
}

// An exact generator on v with `n` digits of buffer and the limit.
template <class Gen, class F>
DigitsK exact(Gen gen, F v, usize n, i16 limit = INT16_MIN) {
  std::vector<u8> buf(n);
  return from(gen(decoded(v), zorv::Slice<u8>(buf.data(), n), limit));
}

// Splits "d.ddde+XX" / "de-XX" into digits and k = XX + 1.
inline DigitsK parse_scientific(const char* s) {
  DigitsK r{"", 0};
  const char* p = s;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') r.digits += *p;
  EXPECT_EQ(*p, 'e') << s;
  r.k = std::atoi(p + 1) + 1;
  return r;
}

// The shortest round-trip digits of std::to_chars.
template <class F>
DigitsK to_chars_shortest(F v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  *res.ptr = 0;
  return parse_scientific(buf);
}

// n correctly rounded significant digits from printf.
inline DigitsK printf_exact(double v, int n) {
  static thread_local std::vector<char> buf(2048);
  std::snprintf(buf.data(), buf.size(), "%.*e", n - 1, v);
  return parse_scientific(buf.data());
}

// printf's "%.*f" of v.
inline std::string printf_fixed(double v, int frac) {
  static thread_local std::vector<char> buf(2048);
  std::snprintf(buf.data(), buf.size(), "%.*f", frac, v);
  return buf.data();
}

// Shortest digits `got` of v are right: they equal std::to_chars's, or v lies
// exactly half way between two shortest candidates, where the generators take the
// upper one (rounding the tie up) and std::to_chars the even one. Either way the
// digits must read back as v.
template <class F>
::testing::AssertionResult shortest_matches(F v, const DigitsK& got) {
  DigitsK want = to_chars_shortest(v);
  if (got == want) return ::testing::AssertionSuccess();
  int n = int(want.digits.size());
  std::string up = want.digits;
  bool carried = zorv::flt2dec::round_up(zorv::Slice<u8>(reinterpret_cast<u8*>(up.data()), up.size())).is_some();
  DigitsK expansion = printf_exact(double(v), n + 40);
  bool tie = !carried && got.k == want.k && got.digits == up && expansion.k == want.k &&
             expansion.digits == want.digits + "5" + std::string(39, '0');
  std::string text = "0." + got.digits + "e" + std::to_string(got.k);
  F back;
  if constexpr (std::is_same_v<F, float>) back = std::strtof(text.c_str(), nullptr);
  else back = std::strtod(text.c_str(), nullptr);
  if (tie && back == v) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", std::to_chars " << want << ", exact digits "
                                       << expansion;
}

// Positional text of (digits, k) with exactly `frac` fractional digits, as printf
// prints it; no digits means a value that rounds to zero.
inline std::string render_fixed(const DigitsK& d, int frac) {
  std::string intpart, fracpart;
  int n = int(d.digits.size());
  if (n == 0) {
    // rounds to zero: nothing but zeros
  } else if (d.k > 0) {
    intpart = d.digits.substr(0, std::min(n, d.k));
    if (d.k > n) intpart.append(d.k - n, '0');
    if (n > d.k) fracpart = d.digits.substr(d.k);
  } else {
    fracpart = std::string(-d.k, '0') + d.digits;
  }
  if (intpart.empty()) intpart = "0";
  if (int(fracpart.size()) < frac) fracpart.append(frac - fracpart.size(), '0');
  return frac > 0 ? intpart + "." + fracpart : intpart;
}

}  // namespace flt2dec_test
