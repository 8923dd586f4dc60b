// `zorv::parse<T>(text)`: the one way to turn text into a value.
//
//     zorv::parse<i32>("-42")          // Result<i32, num::ParseIntError>: Ok(-42)
//     zorv::parse<double>("2.5e-3")    // Result<double, num::ParseFloatError>
//     zorv::parse<bool>("false")       // Result<bool, str::ParseBoolError>
//     zorv::parse<char32_t>("x")       // Result<char32_t, char_::ParseCharError>
//     zorv::parse<zorv::NonZeroU16>("7")
//
// What each type accepts:
// - integers of every width (8 to 128 bits, pointer-sized, signed and unsigned):
//   radix 10 by zorv/core/num/int_parse.hpp ("+7", "-128", "00001"; no white space
//   or underscores); `ParseIntError` with `kind()` Empty, InvalidDigit, PosOverflow
//   or NegOverflow. Other radixes: `num::from_str_radix<T>(text, radix)`.
// - `NonZero<T>`: as T, then kind Zero for the value 0.
// - `float` and `double`: correctly rounded decimals and the names "inf",
//   "infinity" and "nan" in any case, by zorv/core/num/dec2flt/dec2flt.hpp;
//   `ParseFloatError` (Empty or Invalid).
// - `bool`: exactly "true" or "false"; `char32_t`: exactly one character.
//
// A program's own type joins in by specialising `zorv::FromStr`:
//
//     template <> struct zorv::FromStr<Point> {
//       using Err = PointError;
//       static zorv::Result<Point, Err> from_str(zorv::Str s);
//     };
//
// after which zorv::parse<Point>(text) works. Nothing here allocates.
#pragma once

#include "zorv/core/num/bool_char_parse.hpp"
#include "zorv/core/num/dec2flt/dec2flt.hpp"
#include "zorv/core/num/int_parse.hpp"
#include "zorv/core/num/nonzero.hpp"

namespace zorv {

// The text-conversion interface: `Err` is the error type and `from_str` the parse.
template <class T>
struct FromStr;

template <fmt::num::Integer T>
struct FromStr<T> {
  using Err = num::ParseIntError;
  static Result<T, Err> from_str(Str s) { return num::from_str_radix<T>(s, 10); }
};

template <fmt::num::Integer T>
struct FromStr<num::NonZero<T>> {
  using Err = num::ParseIntError;
  static Result<num::NonZero<T>, Err> from_str(Str s) {
    Result<T, Err> r = num::from_str_radix<T>(s, 10);
    if (r.is_err()) return zorv::Err(r.error());
    if (r.value() == 0) return zorv::Err(num::ParseIntError(num::IntErrorKind::Zero));
    return zorv::Ok(num::NonZero<T>::new_unchecked(r.value()));
  }
};

template <>
struct FromStr<double> {
  using Err = num::ParseFloatError;
  static Result<double, Err> from_str(Str s) { return num::dec2flt::dec2flt<double>(s); }
};

template <>
struct FromStr<float> {
  using Err = num::ParseFloatError;
  static Result<float, Err> from_str(Str s) { return num::dec2flt::dec2flt<float>(s); }
};

template <>
struct FromStr<bool> {
  using Err = str::ParseBoolError;
  static Result<bool, Err> from_str(Str s) { return str::parse_bool(s); }
};

template <>
struct FromStr<char32_t> {
  using Err = char_::ParseCharError;
  static Result<char32_t, Err> from_str(Str s) { return char_::parse_char(s); }
};

// FromStr<T>::from_str(s): the value of the text `s`, or why it is not one.
template <class T>
inline Result<T, typename FromStr<T>::Err> parse(Str s) {
  return FromStr<T>::from_str(s);
}

}  // namespace zorv
