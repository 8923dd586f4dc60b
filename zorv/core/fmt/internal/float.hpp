// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// Formatting of `double` and `float`: Display ("{}"), Debug ("{:?}"), LowerExp
// ("{:e}") and UpperExp ("{:E}").
//
//   zorv::format("{}", 0.1)        "0.1"      shortest digits that read back the same
//   zorv::format("{}", 1e21)       "1000000000000000000000" (never exponential)
//   zorv::format("{:?}", 1.0)      "1.0"      Debug always shows a fractional digit
//   zorv::format("{:?}", -0.0)     "-0.0"     Debug keeps the sign of zero, Display not
//   zorv::format("{:.2}", 0.125)   "0.12"     precision: correctly rounded, ties to even
//   zorv::format("{:e}", 1234.5)   "1.2345e3"
//   zorv::format("{:.2e}", 1.0)    "1.00e0"   precision p: p + 1 significant digits
//   zorv::format("{:+08.1}", 1.5)  "+00001.5" sign-plus, width, fill, alignment, zero-pad
//
// NaN prints "NaN" (never with a sign) and the infinities "inf" and "-inf". With
// precision p, a value exactly half way with no digit kept rounds up (0.5 with
// precision 0 is "1"). Formatting never allocates and fails only when the sink does.
#pragma once

#include "zorv/core/fmt/internal/interfaces.hpp"

namespace zorv::fmt {

namespace float_ {
// The interfaces' bodies: each picks the shortest or the exact conversion by the
// formatter's precision and the sign mode by its sign-plus flag, and pads the
// result with `Formatter::pad_formatted_parts`.
ZORV_API Result display(double v, Formatter& f);
ZORV_API Result display(float v, Formatter& f);
ZORV_API Result debug(double v, Formatter& f);
ZORV_API Result debug(float v, Formatter& f);
ZORV_API Result lower_exp(double v, Formatter& f);
ZORV_API Result lower_exp(float v, Formatter& f);
ZORV_API Result upper_exp(double v, Formatter& f);
ZORV_API Result upper_exp(float v, Formatter& f);
}  // namespace float_

template <>
struct Display<double> {
  static Result fmt(double v, Formatter& f) { return float_::display(v, f); }
};
template <>
struct Display<float> {
  static Result fmt(float v, Formatter& f) { return float_::display(v, f); }
};
template <>
struct Debug<double> {
  static Result fmt(double v, Formatter& f) { return float_::debug(v, f); }
};
template <>
struct Debug<float> {
  static Result fmt(float v, Formatter& f) { return float_::debug(v, f); }
};
template <>
struct LowerExp<double> {
  static Result fmt(double v, Formatter& f) { return float_::lower_exp(v, f); }
};
template <>
struct LowerExp<float> {
  static Result fmt(float v, Formatter& f) { return float_::lower_exp(v, f); }
};
template <>
struct UpperExp<double> {
  static Result fmt(double v, Formatter& f) { return float_::upper_exp(v, f); }
};
template <>
struct UpperExp<float> {
  static Result fmt(float v, Formatter& f) { return float_::upper_exp(v, f); }
};

}  // namespace zorv::fmt
