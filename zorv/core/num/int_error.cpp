/*
 * Supplies the message and debug text of the integer parsing and conversion errors. Display output
 * pads the string from description(), while debug output goes through the formatter's struct and
 * tuple builders, and the kind's own Debug specialisation prints the bare enumerator name.
 */
#include "zorv/core/num/int_error.hpp"

#include "zorv/core/fmt/builders.hpp"

namespace zorv::num {

Str ParseIntError::description() const {
  switch (kind_) {
    case IntErrorKind::Empty: return "cannot parse integer from empty string";
    case IntErrorKind::InvalidDigit: return "invalid digit found in string";
    case IntErrorKind::PosOverflow: return "number too large to fit in target type";
    case IntErrorKind::NegOverflow: return "number too small to fit in target type";
    // Zero leaves the switch for the final return, so the function returns a string on every path,
    // even for a value outside the enumerators.
    case IntErrorKind::Zero: break;
  }
  return "number would be zero for non-zero type";
}

fmt::Result ParseIntError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }

fmt::Result ParseIntError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseIntError").field("kind", kind_).finish();
}

Str TryFromIntError::description() const { return "out of range integral type conversion attempted"; }

fmt::Result TryFromIntError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }

fmt::Result TryFromIntError::fmt_debug(fmt::Formatter& f) const {
  // The error carries no data, so a unit value stands as its one field and produces the inner
  // "()".
  return f.debug_tuple("TryFromIntError").field(Unit{}).finish();
}

}  // namespace zorv::num

namespace zorv::fmt {
Result Debug<::zorv::num::IntErrorKind>::fmt(::zorv::num::IntErrorKind k, Formatter& f) {
  switch (k) {
    case ::zorv::num::IntErrorKind::Empty: return f.write_str("Empty");
    case ::zorv::num::IntErrorKind::InvalidDigit: return f.write_str("InvalidDigit");
    case ::zorv::num::IntErrorKind::PosOverflow: return f.write_str("PosOverflow");
    case ::zorv::num::IntErrorKind::NegOverflow: return f.write_str("NegOverflow");
    case ::zorv::num::IntErrorKind::Zero: break;
  }
  return f.write_str("Zero");
}
}  // namespace zorv::fmt
