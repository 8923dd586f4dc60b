// `Duration`: a span of time, whole seconds (unsigned 64-bit) and nanoseconds
// (always below 1,000,000,000). Copyable, compared by seconds then nanoseconds.
//
//   zorv::time::Duration d = zorv::time::Duration::from_millis(250);
//   d.as_secs();                         // 0
//   d.subsec_nanos();                    // 250000000
//   d * 4 == Duration::from_secs(1);     // true
//   zorv::format("{:?}", d);             // "250ms"
//
// Arithmetic comes in checked forms that return None on overflow (or a zero
// divisor) and operator forms that panic:
//   +, +=   "overflow when adding durations"
//   -, -=   "overflow when subtracting durations" (the right side is larger)
//   *, *=   "overflow when multiplying duration by scalar" (a u32 factor, either side)
//   /, /=   "divide by zero error when dividing duration by scalar" (a u32 divisor)
// The operator panics report their position in zorv/core/time.cpp.
//
// Debug picks the largest unit that keeps the integer part non-zero ("1.5s",
// "1ms", "1.5µs", "0ns"), honours a precision (rounding half up, "{:.2?}") and
// the sign-plus flag, and ignores width, fill and alignment.
#pragma once

#include <compare>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/panicking.hpp"

namespace zorv::time {

namespace internal {
// The operator panics, out of line so that they report this library's position.
[[noreturn]] ZORV_API void duration_add_overflow();
[[noreturn]] ZORV_API void duration_sub_overflow();
[[noreturn]] ZORV_API void duration_mul_overflow();
[[noreturn]] ZORV_API void duration_div_by_zero();
}  // namespace internal

class Duration {
 public:
  static constexpr u32 NANOS_PER_SEC = 1'000'000'000;
  static constexpr u32 NANOS_PER_MILLI = 1'000'000;
  static constexpr u32 NANOS_PER_MICRO = 1'000;

  constexpr Duration() = default;
  // secs + nanos / 10^9 seconds and nanos % 10^9 nanoseconds; panics with "overflow
  // in Duration::new" when the seconds overflow.
  static constexpr Duration new_(u64 secs, u32 nanos, panic::Location loc = panic::Location::caller()) {
    u64 carry = nanos / NANOS_PER_SEC;
    u64 s;
    if (__builtin_add_overflow(secs, carry, &s)) panicking::panic("overflow in Duration::new", loc);
    return Duration(s, nanos % NANOS_PER_SEC);
  }
  static constexpr Duration from_secs(u64 secs) { return Duration(secs, 0); }
  static constexpr Duration from_millis(u64 ms) { return Duration(ms / 1000, u32(ms % 1000) * 1'000'000); }
  static constexpr Duration from_micros(u64 us) { return Duration(us / 1'000'000, u32(us % 1'000'000) * 1000); }
  static constexpr Duration from_nanos(u64 ns) { return Duration(ns / NANOS_PER_SEC, u32(ns % NANOS_PER_SEC)); }

  constexpr u64 as_secs() const { return secs_; }
  constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
  constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
  constexpr u32 subsec_nanos() const { return nanos_; }
  // The whole span in one unit (truncated); u128 because u64 seconds do not fit
  // u64 milliseconds.
  constexpr u128 as_millis() const { return u128(secs_) * 1000 + nanos_ / NANOS_PER_MILLI; }
  constexpr u128 as_micros() const { return u128(secs_) * 1'000'000 + nanos_ / NANOS_PER_MICRO; }
  constexpr u128 as_nanos() const { return u128(secs_) * NANOS_PER_SEC + nanos_; }
  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }

  // None on overflow.
  constexpr Option<Duration> checked_add(Duration rhs) const {
    u64 s;
    if (__builtin_add_overflow(secs_, rhs.secs_, &s)) return None;
    u32 n = nanos_ + rhs.nanos_;  // both below 10^9: no u32 overflow
    if (n >= NANOS_PER_SEC) {
      n -= NANOS_PER_SEC;
      if (__builtin_add_overflow(s, u64(1), &s)) return None;
    }
    return Some(Duration(s, n));
  }
  // None when rhs is larger than self.
  constexpr Option<Duration> checked_sub(Duration rhs) const {
    u64 s;
    if (__builtin_sub_overflow(secs_, rhs.secs_, &s)) return None;
    u32 n;
    if (nanos_ >= rhs.nanos_) {
      n = nanos_ - rhs.nanos_;
    } else {
      if (__builtin_sub_overflow(s, u64(1), &s)) return None;
      n = nanos_ + NANOS_PER_SEC - rhs.nanos_;
    }
    return Some(Duration(s, n));
  }
  // None on overflow.
  constexpr Option<Duration> checked_mul(u32 k) const {
    u64 total = u64(nanos_) * k;
    u64 s;
    if (__builtin_mul_overflow(secs_, u64(k), &s)) return None;
    if (__builtin_add_overflow(s, total / NANOS_PER_SEC, &s)) return None;
    return Some(Duration(s, u32(total % NANOS_PER_SEC)));
  }
  // None when k is zero. The remainder of the seconds contributes its share of
  // nanoseconds (truncated); the sum stays below 10^9.
  constexpr Option<Duration> checked_div(u32 k) const {
    if (k == 0) return None;
    u64 s = secs_ / k;
    u64 carry = secs_ % k;  // < k <= 2^32, so carry * 10^9 fits u64
    u64 n = nanos_ / k + carry * NANOS_PER_SEC / k;
    return Some(Duration(s, u32(n)));
  }

  friend Duration operator+(Duration a, Duration b) {
    Option<Duration> r = a.checked_add(b);
    if (r.is_none()) internal::duration_add_overflow();
    return *r;
  }
  friend Duration operator-(Duration a, Duration b) {
    Option<Duration> r = a.checked_sub(b);
    if (r.is_none()) internal::duration_sub_overflow();
    return *r;
  }
  friend Duration operator*(Duration a, u32 k) {
    Option<Duration> r = a.checked_mul(k);
    if (r.is_none()) internal::duration_mul_overflow();
    return *r;
  }
  friend Duration operator*(u32 k, Duration a) { return a * k; }
  friend Duration operator/(Duration a, u32 k) {
    if (k == 0) internal::duration_div_by_zero();
    return *a.checked_div(k);
  }
  Duration& operator+=(Duration b) { return *this = *this + b; }
  Duration& operator-=(Duration b) { return *this = *this - b; }
  Duration& operator*=(u32 k) { return *this = *this * k; }
  Duration& operator/=(u32 k) { return *this = *this / k; }

  friend constexpr bool operator==(const Duration&, const Duration&) = default;
  friend constexpr auto operator<=>(const Duration&, const Duration&) = default;

  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

  static const Duration ZERO;
  static const Duration MAX;

 private:
  constexpr Duration(u64 secs, u32 nanos) : secs_(secs), nanos_(nanos) {}
  u64 secs_ = 0;
  u32 nanos_ = 0;
};

inline constexpr Duration Duration::ZERO = Duration();
inline constexpr Duration Duration::MAX = Duration::new_(~u64(0), NANOS_PER_SEC - 1);

}  // namespace zorv::time
