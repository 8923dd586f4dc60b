// The grammar of zorv/core/num/dec2flt/parse.hpp as inline functions, so that the
// conversion driver scans the text without a call; parse.cpp exports the same
// functions. Internal to the library.
#pragma once

#include "zorv/core/num/ascii_digits.hpp"
#include "zorv/core/num/dec2flt/parse.hpp"

namespace zorv::num::dec2flt::parse::internal {

// Exponents of this many significant digits or more short-cut to infinity or zero:
// 10^17 is far beyond any decimal exponent that could still matter, and 17 digits
// always fit an i64.
inline constexpr usize SHORTCUT_EXP_DIGITS = 18;

inline ParseResult parse_exp(Slice<const u8> integral, Slice<const u8> fractional, const u8* p, const u8* end) {
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || ::zorv::num::swar::skip_digits(p, end) != end) return ParseResult::Invalid();
  while (p < end && *p == '0') ++p;
  usize n = usize(end - p);
  if (n >= SHORTCUT_EXP_DIGITS) return negative ? ParseResult::ShortcutToZero() : ParseResult::ShortcutToInf();
  u64 value = 0;
  while (n >= 4) {
    value = value * 10000 + ::zorv::num::swar::parse4(::zorv::num::swar::load4(p));
    p += 4;
    n -= 4;
  }
  for (; p < end; ++p) value = value * 10 + u64(*p - '0');
  const i64 exp = negative ? -i64(value) : i64(value);
  return ParseResult::Valid(Decimal{integral, fractional, exp});
}

inline ParseResult parse_decimal(const u8* p, const u8* end) {
  const u8* int_start = p;
  p = ::zorv::num::swar::skip_digits(p, end);
  const Slice<const u8> integral(int_start, usize(p - int_start));
  if (p == end) {
    if (integral.is_empty()) return ParseResult::Invalid();
    return ParseResult::Valid(Decimal{integral, {}, 0});
  }
  Slice<const u8> fractional;
  if (*p == '.') {
    const u8* frac_start = ++p;
    p = ::zorv::num::swar::skip_digits(p, end);
    fractional = Slice<const u8>(frac_start, usize(p - frac_start));
    if (integral.is_empty() && fractional.is_empty()) return ParseResult::Invalid();
    if (p == end) return ParseResult::Valid(Decimal{integral, fractional, 0});
  } else if (integral.is_empty()) {
    return ParseResult::Invalid();
  }
  if (*p != 'e' && *p != 'E') return ParseResult::Invalid();
  return parse_exp(integral, fractional, p + 1, end);
}

}  // namespace zorv::num::dec2flt::parse::internal
