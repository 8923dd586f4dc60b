/*
 * Holds the out-of-line parts of `Duration`: the panics behind its arithmetic operators, and its
 * Debug text. `fmt_debug` picks the unit and splits the span into a whole part and a remainder.
 * `fmt_decimal` then rounds and writes the number, and `fmt_debug` appends the unit suffix.
 */
#include "zorv/core/time.hpp"

namespace zorv::time {

namespace internal {
void duration_add_overflow() { panicking::panic("overflow when adding durations", panic::Location::caller()); }
void duration_sub_overflow() { panicking::panic("overflow when subtracting durations", panic::Location::caller()); }
void duration_mul_overflow() {
  panicking::panic("overflow when multiplying duration by scalar", panic::Location::caller());
}
void duration_div_by_zero() {
  panicking::panic("divide by zero error when dividing duration by scalar", panic::Location::caller());
}
}  // namespace internal

namespace {

// Writes `integer` in decimal followed by the fraction `frac / (divisor * 10)`
// (so frac < 10 * divisor), with at most `precision` fractional digits (9 by
// default) rounded half up, or exactly `precision` digits when one is given.
fmt::Result fmt_decimal(fmt::Formatter& f, u64 integer, u32 frac, u32 divisor) {
  char buf[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
  Option<usize> precision = f.precision();
  usize limit = precision.is_some() ? (*precision < 9 ? *precision : 9) : 9;

  usize pos = 0;
  // Stops once the remainder is used up, so without a precision 1.5 s gives "5", with no trailing
  // zeros.
  while (frac > 0 && pos < limit) {
    buf[pos] = char('0' + frac / divisor);
    frac %= divisor;
    divisor /= 10;
    ++pos;
  }

  // u64::MAX seconds can round up to 2^64: keep the integer part wider.
  u128 whole = integer;
  // `frac > 0` matters: after the last possible digit `divisor` is 0 and the second test alone
  // would hold.
  if (frac > 0 && frac >= divisor * 5) {
    bool carried = true;
    // 1.96 s at precision 1: digit 9, remainder 60000000 >= 50000000, so the 9 wraps to 0 and the
    // carry gives "2.0".
    for (usize i = pos; i > 0; --i) {
      if (buf[i - 1] < '9') {
        ++buf[i - 1];
        carried = false;
        break;
      }
      buf[i - 1] = '0';
    }
    if (carried) whole += 1;
  }

  char digits[40];
  usize n = sizeof digits;
  do {
    digits[--n] = char('0' + u32(whole % 10));
    whole /= 10;
  } while (whole != 0);
  ZORV_TRY(f.write_str(Str(digits + n, sizeof digits - n)));

  // With a precision, places the loop never reached show the '0's `buf` was filled with.
  usize shown = precision.is_some() ? limit : pos;
  if (shown == 0) return Ok();
  ZORV_TRY(f.write_str("."));
  ZORV_TRY(f.write_str(Str(buf, shown)));
  if (precision.is_some()) {
    for (usize i = shown; i < *precision; ++i) ZORV_TRY(f.write_str("0"));
  }
  return Ok();
}

}  // namespace

fmt::Result Duration::fmt_debug(fmt::Formatter& f) const {
  if (f.sign_plus()) ZORV_TRY(f.write_str("+"));
  if (secs_ > 0) {
    ZORV_TRY(fmt_decimal(f, secs_, nanos_, NANOS_PER_SEC / 10));
    return f.write_str("s");
  }
  // The unit is fixed before rounding, so 999999999 ns at precision 0 prints "1000ms".
  if (nanos_ >= NANOS_PER_MILLI) {
    ZORV_TRY(fmt_decimal(f, nanos_ / NANOS_PER_MILLI, nanos_ % NANOS_PER_MILLI, NANOS_PER_MILLI / 10));
    return f.write_str("ms");
  }
  if (nanos_ >= NANOS_PER_MICRO) {
    ZORV_TRY(fmt_decimal(f, nanos_ / NANOS_PER_MICRO, nanos_ % NANOS_PER_MICRO, NANOS_PER_MICRO / 10));
    return f.write_str("\xC2\xB5s");
  }
  ZORV_TRY(fmt_decimal(f, nanos_, 0, 1));
  return f.write_str("ns");
}

}  // namespace zorv::time
