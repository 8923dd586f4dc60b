// Floats to formatted text pieces: the sign rule, and the four conversions the
// formatting interfaces are built on, shortest or exact, positional or exponential.
// Each decodes the float, asks a digit generator for digits (Grisu with the Dragon
// fallback, zorv/core/num/flt2dec/strategy/) and assembles sign, digits, point,
// zeros and exponent as `Part`s (zorv/core/num/flt2dec/assembly.hpp). Nothing
// allocates: the caller supplies the digit buffer and the part list, and the
// result refers to both.
//
//     u8 buf[flt2dec::MAX_SIG_DIGITS];
//     flt2dec::PartBuf<4> parts;
//     flt2dec::Formatted out = flt2dec::to_shortest_str(0.1, flt2dec::Sign::Minus, 0, buf, parts.slice());
//     f.pad_formatted_parts(out);                       // "0.1"
//
// Non-finite values print "NaN" and "inf" in every form.
#pragma once

#include <utility>

#include "zorv/core/num/flt2dec/assembly.hpp"
#include "zorv/core/num/flt2dec/decoder.hpp"
#include "zorv/core/num/flt2dec/digits.hpp"

namespace zorv::flt2dec {

// How the sign is printed. NaN never has a sign; a negative nonzero value or -inf
// always gets "-". The others:
//
//   Sign            positive, +inf   +0    -0
//   Minus           ""               ""    ""
//   MinusRaw        ""               ""    "-"
//   MinusPlus       "+"              "+"   "+"
//   MinusPlusRaw    "+"              "+"   "-"
enum class Sign : u8 { Minus, MinusRaw, MinusPlus, MinusPlusRaw };

// The sign string ("", "-" or "+") of a value of class `decoded` whose sign bit is
// `negative`, by the table above. Inline: it is on the path of every conversion.
inline Str determine_sign(Sign sign, const decoder::FullDecoded& decoded, bool negative) {
  using decoder::FullDecoded;
  switch (decoded.kind()) {
    case FullDecoded::Kind::Nan:
      return "";
    case FullDecoded::Kind::Zero:
      switch (sign) {
        case Sign::Minus:
          return "";
        case Sign::MinusRaw:
          return negative ? "-" : "";
        case Sign::MinusPlus:
          return "+";
        case Sign::MinusPlusRaw:
          return negative ? "-" : "+";
      }
      break;
    case FullDecoded::Kind::Infinite:
    case FullDecoded::Kind::Finite:
      break;
  }
  if (negative) return "-";
  return sign == Sign::MinusPlus || sign == Sign::MinusPlusRaw ? "+" : "";
}

// An upper bound of the number of significant digits that the exact decimal
// expansion of mant * 2^exp can have for a 64-bit mant: 21 + (5 exp >> 4) for
// exp >= 0, 21 + (-12 exp >> 4) below (log10 2 < 5/16, log10 5 < 12/16). At most
// 828 for the exponents of 64-bit floats (-1076 in the smallest normal binade).
ZORV_API usize estimate_max_buf_len(i16 exp);

// The shortest digits that read back as `v`, in positional notation with at least
// `frac_digits` digits after the point ("0.1", "1e21" as 1 and 21 zeros, "1.0" for
// 1 with one fractional digit). Zero is "0", or "0." and `frac_digits` zeros.
// Panics with "assertion failed: parts.len() >= 4" and "assertion failed:
// buf.len() >= MAX_SIG_DIGITS".
ZORV_API Formatted to_shortest_str(double v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts);
ZORV_API Formatted to_shortest_str(float v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts);

// The shortest digits of `v`, positional when the visible exponent x (v =
// d.ddd * 10^x) lies in [dec_bounds.first, dec_bounds.second), exponential
// otherwise ("1.2345e3"; "E" when `upper`). Zero is "0" when 0 lies in the bounds,
// else "0e0". (0, 0) always gives the exponential form. Panics with "assertion
// failed: parts.len() >= 6", "assertion failed: buf.len() >= MAX_SIG_DIGITS" and
// "assertion failed: dec_bounds.0 <= dec_bounds.1".
ZORV_API Formatted to_shortest_exp_str(double v, Sign sign, std::pair<i16, i16> dec_bounds, bool upper,
                                       Slice<u8> buf, Slice<Part> parts);
ZORV_API Formatted to_shortest_exp_str(float v, Sign sign, std::pair<i16, i16> dec_bounds, bool upper,
                                       Slice<u8> buf, Slice<Part> parts);

// `v` correctly rounded to `ndigits` significant digits (exact ties to the even
// digit) in exponential notation: "1.00e0" for 1.0 and 3 digits, "0.00e0" for zero.
// Digits beyond the exact expansion are zeros, which take no buffer, so a buffer of
// min(ndigits, estimate_max_buf_len) bytes suffices. Panics with "assertion failed:
// parts.len() >= 6", "assertion failed: ndigits > 0" and "assertion failed:
// buf.len() >= ndigits || buf.len() >= maxlen".
ZORV_API Formatted to_exact_exp_str(double v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                                    Slice<Part> parts);
ZORV_API Formatted to_exact_exp_str(float v, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                                    Slice<Part> parts);

// `v` correctly rounded to `frac_digits` digits after the point, in positional
// notation: ties go to the even digit, except that a tie with no digit kept
// rounds up (0.5 with no fractional digit is "1"). A value that rounds to zero
// keeps the sign of the value ("-0.0" for -0.001 with one digit under Minus). The
// buffer must hold estimate_max_buf_len of the value's exponent, which 1024 bytes
// always do. Panics with "assertion failed: parts.len() >= 4" and "assertion failed:
// buf.len() >= maxlen".
ZORV_API Formatted to_exact_fixed_str(double v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts);
ZORV_API Formatted to_exact_fixed_str(float v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts);

namespace internal {
// The digit stages of the exact conversions for a finite value, shared by
// to_exact_exp_str and to_exact_fixed_str and by the formatter, which lays short
// results out itself (zorv/core/fmt/float.cpp). `buf` is the conversion's buffer.
//
// At most ndigits correctly rounded digits, the rest of ndigits being zeros; panics
// with "assertion failed: buf.len() >= ndigits || buf.len() >= maxlen".
Digits exact_exp_digits(const decoder::Decoded& d, usize ndigits, Slice<u8> buf);
// The digits down to 10^-frac_digits, or None when the value rounds to zero there;
// panics with "assertion failed: buf.len() >= maxlen".
Option<Digits> exact_fixed_digits(const decoder::Decoded& d, usize frac_digits, Slice<u8> buf);
}  // namespace internal

}  // namespace zorv::flt2dec
