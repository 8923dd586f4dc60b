// The error values of integer parsing (`ParseIntError`) and of checked conversion
// between integer types (`TryFromIntError`), with their messages.
//
//     auto r = zorv::num::from_str_radix<u8>("256", 10);
//     if (r.is_err() && r.error().kind() == zorv::num::IntErrorKind::PosOverflow) ...
#pragma once

#include "zorv/core/fmt/traits.hpp"

namespace zorv::num {

// Why a text is not an integer of the asked type.
enum class IntErrorKind : u8 {
  Empty,         // the text is empty
  InvalidDigit,  // a byte that is not a digit of the radix, a lone sign, or '-' for an unsigned type
  PosOverflow,   // the value exceeds the type's maximum
  NegOverflow,   // the value is below the type's minimum
  Zero,          // the value is zero for a non-zero type
};

class ZORV_API ParseIntError {
 public:
  constexpr explicit ParseIntError(IntErrorKind kind) : kind_(kind) {}

  constexpr IntErrorKind kind() const { return kind_; }
  // "cannot parse integer from empty string", "invalid digit found in string",
  // "number too large to fit in target type", "number too small to fit in target
  // type" or "number would be zero for non-zero type".
  Str description() const;

  friend constexpr bool operator==(ParseIntError, ParseIntError) = default;
  // The description, padded by the formatter's options.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "ParseIntError { kind: InvalidDigit }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  IntErrorKind kind_;
};

// A checked conversion between integer types met a value the target cannot hold.
class ZORV_API TryFromIntError {
 public:
  constexpr TryFromIntError() = default;

  // "out of range integral type conversion attempted".
  Str description() const;

  friend constexpr bool operator==(TryFromIntError, TryFromIntError) { return true; }
  // The description, padded by the formatter's options.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "TryFromIntError(())".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

}  // namespace zorv::num

namespace zorv::fmt {
// "Empty", "InvalidDigit", "PosOverflow", "NegOverflow" or "Zero".
template <>
struct Debug<::zorv::num::IntErrorKind> {
  ZORV_API static Result fmt(::zorv::num::IntErrorKind k, Formatter& f);
};
}  // namespace zorv::fmt
