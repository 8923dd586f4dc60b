// The platform's clock readings: `Timespec`, a C `timespec` pair with checked
// arithmetic, and the `inner::Instant` / `inner::SystemTime` readings of
// CLOCK_MONOTONIC and CLOCK_REALTIME built on it.
//
//   Timespec a{5, 100}, b{3, 200};
//   a.sub_timespec(b);                           // Ok(1.9999999s)
//   b.sub_timespec(a);                           // Err(1.9999999s): the magnitude
//   a.checked_add_duration(Duration::MAX);       // None: beyond i64 seconds
#pragma once

#include <compare>
#include <ctime>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/result.hpp"
#include "zorv/core/time.hpp"

namespace zorv::sys::unix_::time {

using zorv::time::Duration;

struct Timespec {
  i64 tv_sec = 0;
  i64 tv_nsec = 0;  // 0 ..= 999,999,999

  static constexpr Timespec zero() { return Timespec{0, 0}; }
  static constexpr Timespec from(const timespec& t) { return Timespec{i64(t.tv_sec), i64(t.tv_nsec)}; }

  // self - other as Ok when other <= self; otherwise other - self as Err, so the
  // error is always the non-negative gap.
  ZORV_API Result<Duration, Duration> sub_timespec(const Timespec& other) const;
  // None when the seconds leave the i64 range.
  ZORV_API Option<Timespec> checked_add_duration(Duration d) const;
  ZORV_API Option<Timespec> checked_sub_duration(Duration d) const;

  friend constexpr bool operator==(const Timespec&, const Timespec&) = default;
  friend constexpr auto operator<=>(const Timespec&, const Timespec&) = default;
};

namespace inner {

[[noreturn, gnu::cold]] ZORV_API void clock_failed(const panic::Location& loc = panic::Location::caller());

// Reads `clock`; a failure (which the kernel never reports for the clocks used
// here) panics with the OS error.
inline Timespec read_clock(clockid_t clock) {
  timespec t;
  if (clock_gettime(clock, &t) == -1) [[unlikely]]
    clock_failed();
  return Timespec::from(t);
}

class Instant {
 public:
  // CLOCK_MONOTONIC, taken as is: the clock is monotonic on this platform.
  static Instant now() { return Instant(read_clock(CLOCK_MONOTONIC)); }
  static constexpr Instant from_timespec(Timespec t) { return Instant(t); }

  // self - other when other <= self.
  Option<Duration> checked_sub_instant(const Instant& other) const {
    Result<Duration, Duration> r = t_.sub_timespec(other.t_);
    if (r.is_ok()) return Some(r.value());
    return None;
  }
  Option<Instant> checked_add_duration(Duration d) const {
    Option<Timespec> t = t_.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(*t));
  }
  Option<Instant> checked_sub_duration(Duration d) const {
    Option<Timespec> t = t_.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(Instant(*t));
  }
  constexpr const Timespec& timespec() const { return t_; }

  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

  // "Instant { tv_sec: .., tv_nsec: .. }".
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr explicit Instant(Timespec t) : t_(t) {}
  Timespec t_;
};

class SystemTime {
 public:
  // CLOCK_REALTIME; may go backwards when the wall clock is set.
  ZORV_API static SystemTime now();
  static constexpr SystemTime from_timespec(Timespec t) { return SystemTime(t); }

  // self - other, or the gap other - self as the error.
  Result<Duration, Duration> sub_time(const SystemTime& other) const { return t_.sub_timespec(other.t_); }
  Option<SystemTime> checked_add_duration(Duration d) const {
    Option<Timespec> t = t_.checked_add_duration(d);
    if (t.is_none()) return None;
    return Some(SystemTime(*t));
  }
  Option<SystemTime> checked_sub_duration(Duration d) const {
    Option<Timespec> t = t_.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Some(SystemTime(*t));
  }
  constexpr const Timespec& timespec() const { return t_; }

  friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;
  friend constexpr auto operator<=>(const SystemTime&, const SystemTime&) = default;

  // "SystemTime { tv_sec: .., tv_nsec: .. }".
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr explicit SystemTime(Timespec t) : t_(t) {}
  Timespec t_;
};

inline constexpr SystemTime UNIX_EPOCH = SystemTime::from_timespec(Timespec::zero());

}  // namespace inner

}  // namespace zorv::sys::unix_::time
