// `Duration`: a span of time, whole seconds (unsigned 64-bit) and nanoseconds
// (always below 1,000,000,000). Copyable, compared by seconds then nanoseconds.
//
//   zorv::time::Duration d = zorv::time::Duration::from_millis(250);
//   d.as_secs();        // 0
//   d.subsec_nanos();   // 250000000
//
// This holds what the blocking primitives need (construction, the parts, MAX);
// arithmetic and the Debug form belong with the clocks.
#pragma once

#include <compare>

#include "zorv/core/panicking.hpp"

namespace zorv::time {

class Duration {
 public:
  static constexpr u32 NANOS_PER_SEC = 1'000'000'000;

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
  constexpr u32 subsec_nanos() const { return nanos_; }
  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }

  friend constexpr bool operator==(const Duration&, const Duration&) = default;
  friend constexpr auto operator<=>(const Duration&, const Duration&) = default;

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
