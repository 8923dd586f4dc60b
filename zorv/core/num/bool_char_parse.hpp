// Text to `bool` and to one character, with their error values.
//
//     zorv::parse<bool>("true")      // Ok(true); only "true" and "false", exactly
//     zorv::parse<char32_t>("é")     // Ok(U'é'); exactly one character
//     zorv::parse<char32_t>("ab")    // Err(ParseCharError { kind: TooManyChars })
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/result.hpp"

namespace zorv::str {

// The text was neither "true" nor "false".
class ZORV_API ParseBoolError {
 public:
  constexpr ParseBoolError() = default;

  // "failed to parse bool".
  Str description() const;

  friend constexpr bool operator==(ParseBoolError, ParseBoolError) { return true; }
  // "provided string was not `true` or `false`", padded by the formatter's options.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "ParseBoolError { _priv: () }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// true for exactly "true", false for exactly "false" (case and white space count).
ZORV_API Result<bool, ParseBoolError> parse_bool(Str s);

}  // namespace zorv::str

namespace zorv::char_ {

enum class CharErrorKind : u8 { EmptyString, TooManyChars };

// The text was not exactly one character.
class ZORV_API ParseCharError {
 public:
  constexpr explicit ParseCharError(CharErrorKind kind) : kind_(kind) {}

  constexpr CharErrorKind kind() const { return kind_; }
  // "cannot parse char from empty string" or "too many characters in string".
  Str description() const;

  friend constexpr bool operator==(ParseCharError, ParseCharError) = default;
  // The description, padded by the formatter's options.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "ParseCharError { kind: EmptyString }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  CharErrorKind kind_;
};

// The one character of `s` (UTF-8); `EmptyString` for "", `TooManyChars` for two or
// more characters.
ZORV_API Result<char32_t, ParseCharError> parse_char(Str s);

}  // namespace zorv::char_

namespace zorv::fmt {
template <>
struct Debug<::zorv::char_::CharErrorKind> {
  static Result fmt(::zorv::char_::CharErrorKind k, Formatter& f) {
    return f.write_str(k == ::zorv::char_::CharErrorKind::EmptyString ? "EmptyString" : "TooManyChars");
  }
};
}  // namespace zorv::fmt
