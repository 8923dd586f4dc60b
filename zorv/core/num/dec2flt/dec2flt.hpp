// Decimal text to `float` and `double`, correctly rounded.
//
//     auto r = zorv::num::dec2flt::dec2flt<double>("1.5e-3");  // Ok(0.0015)
//     zorv::parse<double>("-inf");                               // the same through FromStr
//
// Accepted text: an optional '+' or '-', then either a decimal by the grammar of
// zorv/core/num/dec2flt/parse.hpp (digits with an optional point and an optional
// exponent, such as "12", "1.", ".5", "1.5e-3", "1E+07"), or one of the special
// names "inf", "infinity" and "nan" in any mix of upper and lower case ("INF",
// "Infinity", "NaN"). No white space, no underscores, no hexadecimal forms.
//
// The result is the float nearest to the exact value of the decimal, ties to the
// even significand, whatever the number of digits; values beyond the largest finite
// float round to infinity and values below the smallest subnormal to zero, as IEEE
// 754 round-to-nearest requires. Exponents of 18 or more digits give infinity (or
// zero for an all-zero mantissa) and zero when negative. The sign applies to every
// result, zeros, infinities and NaN included ("-0" is negative zero, "-nan" the
// quiet NaN with the sign bit set). Errors: "" gives kind `Empty`, anything else
// outside the grammar kind `Invalid`.
//
// Cost: one pass over the text. Up to 19 significant digits take an exact path
// (small exponents) or a 128-bit-product approximation that settles the rounding
// except within a hair of a halfway point; such cases and longer inputs compare
// the decimal digits with the exact halfway point using fixed-size big integers on
// the stack. Nothing allocates.
#pragma once

#include <type_traits>

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/num/dec2flt/parse.hpp"
#include "zorv/core/result.hpp"

namespace zorv::num::dec2flt {

enum class FloatErrorKind : u8 { Empty, Invalid };

// Why a text is not a float.
class ZORV_API ParseFloatError {
 public:
  constexpr explicit ParseFloatError(FloatErrorKind kind) : kind_(kind) {}

  constexpr FloatErrorKind kind() const { return kind_; }
  // "cannot parse float from empty string" or "invalid float literal".
  Str description() const;

  friend constexpr bool operator==(ParseFloatError, ParseFloatError) = default;
  // The description, padded by the formatter's options.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "ParseFloatError { kind: Empty }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  FloatErrorKind kind_;
};

constexpr ParseFloatError pfe_empty() { return ParseFloatError(FloatErrorKind::Empty); }
constexpr ParseFloatError pfe_invalid() { return ParseFloatError(FloatErrorKind::Invalid); }

struct SignSplit {
  parse::Sign sign;
  Str rest;
};

// A leading '+' or '-' removed and recorded; otherwise `Positive` and the text as it
// is (an empty text included).
constexpr SignSplit extract_sign(Str s) {
  if (!s.is_empty()) {
    if (s.data()[0] == '-') return {parse::Sign::Negative, s.slice_unchecked(1, s.len() - 1)};
    if (s.data()[0] == '+') return {parse::Sign::Positive, s.slice_unchecked(1, s.len() - 1)};
  }
  return {parse::Sign::Positive, s};
}

// An upper bound of the decimal size of the integers an exact conversion of
// `decimal` builds, where e is its exponent relative to the last fractional digit
// (decimal.exp - fractional length): with n the number of digits in both runs,
// n + e for e >= 0 and n + |e| + 17 for e < 0.
ZORV_API u64 bound_intermediate_digits(const parse::Decimal& decimal, i64 e);

namespace internal {
ZORV_API Result<double, ParseFloatError> dec2flt_f64(Str s);
ZORV_API Result<float, ParseFloatError> dec2flt_f32(Str s);
}  // namespace internal

// Converts the text as described at the top of this header.
template <class T>
  requires std::is_same_v<T, double> || std::is_same_v<T, float>
inline Result<T, ParseFloatError> dec2flt(Str s) {
  if constexpr (std::is_same_v<T, double>) return internal::dec2flt_f64(s);
  else return internal::dec2flt_f32(s);
}

}  // namespace zorv::num::dec2flt

namespace zorv::num {
using dec2flt::FloatErrorKind;
using dec2flt::ParseFloatError;
}  // namespace zorv::num

namespace zorv::fmt {
template <>
struct Debug<::zorv::num::dec2flt::FloatErrorKind> {
  static Result fmt(::zorv::num::dec2flt::FloatErrorKind k, Formatter& f) {
    return f.write_str(k == ::zorv::num::dec2flt::FloatErrorKind::Empty ? "Empty" : "Invalid");
  }
};
}  // namespace zorv::fmt
