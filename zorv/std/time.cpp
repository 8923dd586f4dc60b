/*
 * Holds the clock reads, the panics that the header's operators raise when a checked operation
 * yields None, and the texts of `SystemTimeError`.
 */
#include "zorv/std/time.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/traits.hpp"

namespace zorv::time {

namespace internal {
void instant_later_than_self() { panicking::panic("supplied instant is later than self", panic::Location::caller()); }
// Reached from `SystemTime` addition as well as `Instant`, so the message says "instant" for both.
void add_overflow_instant() { panicking::panic("overflow when adding duration to instant", panic::Location::caller()); }
void sub_overflow_instant() {
  panicking::panic("overflow when subtracting duration from instant", panic::Location::caller());
}
}  // namespace internal

Instant Instant::now() { return Instant(sys::unix_::time::inner::Instant::now()); }

SystemTime SystemTime::now() { return SystemTime(sys::unix_::time::inner::SystemTime::now()); }

Str SystemTimeError::description() const { return "other time was not earlier than self"; }

fmt::Result SystemTimeError::fmt_display(fmt::Formatter& f) const {
  return f.write_str("second time provided was later than self");
}

fmt::Result SystemTimeError::fmt_debug(fmt::Formatter& f) const {
  // `d_` is the positive gap: 5 s `duration_since` 8 s fails with 3 s here.
  return f.debug_tuple("SystemTimeError").field(d_).finish();
}

}  // namespace zorv::time
