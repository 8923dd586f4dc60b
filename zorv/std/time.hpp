// Clocks: `Instant` (the monotonic clock, for measuring elapsed time within one
// process) and `SystemTime` (the wall clock, comparable with `UNIX_EPOCH`, which
// may go backwards). `Duration` is re-exported from the core layer.
//
//   zorv::time::Instant start = zorv::time::Instant::now();
//   ...
//   zorv::time::Duration took = start.elapsed();
//
//   auto since = zorv::time::SystemTime::now().duration_since(zorv::time::UNIX_EPOCH);
//   if (since.is_ok()) ...   // Err(SystemTimeError) when the clock reads before 1970
//
// Panics (reported at this library's own position):
//   Instant::duration_since, instant - instant   "supplied instant is later than self"
//   instant/time + duration                      "overflow when adding duration to instant"
//   instant/time - duration                      "overflow when subtracting duration from instant"
// A wall clock set backwards never panics: it shows up as `SystemTimeError`.
#pragma once

#include "zorv/core/time.hpp"
#include "zorv/std/sys/unix/time.hpp"

namespace zorv::time {

namespace internal {
// The clock panics, out of line so that they report this library's position.
[[noreturn]] ZORV_API void instant_later_than_self();
[[noreturn]] ZORV_API void add_overflow_instant();
[[noreturn]] ZORV_API void sub_overflow_instant();
}  // namespace internal

class Instant {
 public:
  ZORV_API static Instant now();

  // self - earlier; panics "supplied instant is later than self" when earlier is
  // later than self.
  Duration duration_since(Instant earlier) const {
    Option<Duration> r = checked_duration_since(earlier);
    if (r.is_none()) internal::instant_later_than_self();
    return *r;
  }
  Option<Duration> checked_duration_since(Instant earlier) const { return inner_.checked_sub_instant(earlier.inner_); }
  Duration saturating_duration_since(Instant earlier) const {
    return checked_duration_since(earlier).unwrap_or(Duration::ZERO);
  }
  // now() - self.
  Duration elapsed() const { return now().duration_since(*this); }

  Option<Instant> checked_add(Duration d) const {
    auto r = inner_.checked_add_duration(d);
    if (r.is_none()) return None;
    return Some(Instant(*r));
  }
  Option<Instant> checked_sub(Duration d) const {
    auto r = inner_.checked_sub_duration(d);
    if (r.is_none()) return None;
    return Some(Instant(*r));
  }

  friend Instant operator+(Instant a, Duration d) {
    Option<Instant> r = a.checked_add(d);
    if (r.is_none()) internal::add_overflow_instant();
    return *r;
  }
  friend Instant operator-(Instant a, Duration d) {
    Option<Instant> r = a.checked_sub(d);
    if (r.is_none()) internal::sub_overflow_instant();
    return *r;
  }
  friend Duration operator-(Instant a, Instant b) { return a.duration_since(b); }
  Instant& operator+=(Duration d) { return *this = *this + d; }
  Instant& operator-=(Duration d) { return *this = *this - d; }

  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;

  // "Instant { tv_sec: .., tv_nsec: .. }".
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

  constexpr const sys::unix_::time::inner::Instant& as_inner() const { return inner_; }
  static constexpr Instant from_inner(sys::unix_::time::inner::Instant i) { return Instant(i); }

 private:
  constexpr explicit Instant(sys::unix_::time::inner::Instant i) : inner_(i) {}
  sys::unix_::time::inner::Instant inner_;
};

// How much later the supposedly earlier time was.
class SystemTimeError {
 public:
  constexpr explicit SystemTimeError(Duration d) : d_(d) {}
  constexpr Duration duration() const { return d_; }
  // The legacy description: "other time was not earlier than self".
  ZORV_API Str description() const;
  // "second time provided was later than self".
  ZORV_API fmt::Result fmt_display(fmt::Formatter& f) const;
  // "SystemTimeError(<duration debug>)".
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend constexpr bool operator==(const SystemTimeError&, const SystemTimeError&) = default;

 private:
  Duration d_;
};

class SystemTime {
 public:
  ZORV_API static SystemTime now();
  static const SystemTime UNIX_EPOCH;

  // self - earlier, or the gap earlier - self as the error when earlier is later.
  Result<Duration, SystemTimeError> duration_since(SystemTime earlier) const {
    Result<Duration, Duration> r = inner_.sub_time(earlier.inner_);
    if (r.is_ok()) return Ok(r.value());
    return Err(SystemTimeError(r.error()));
  }
  // now() - self; an error when self lies in the future.
  Result<Duration, SystemTimeError> elapsed() const { return now().duration_since(*this); }

  Option<SystemTime> checked_add(Duration d) const {
    auto r = inner_.checked_add_duration(d);
    if (r.is_none()) return None;
    return Some(SystemTime(*r));
  }
  Option<SystemTime> checked_sub(Duration d) const {
    auto r = inner_.checked_sub_duration(d);
    if (r.is_none()) return None;
    return Some(SystemTime(*r));
  }

  friend SystemTime operator+(SystemTime a, Duration d) {
    Option<SystemTime> r = a.checked_add(d);
    if (r.is_none()) internal::add_overflow_instant();
    return *r;
  }
  friend SystemTime operator-(SystemTime a, Duration d) {
    Option<SystemTime> r = a.checked_sub(d);
    if (r.is_none()) internal::sub_overflow_instant();
    return *r;
  }
  SystemTime& operator+=(Duration d) { return *this = *this + d; }
  SystemTime& operator-=(Duration d) { return *this = *this - d; }

  friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;
  friend constexpr auto operator<=>(const SystemTime&, const SystemTime&) = default;

  // "SystemTime { tv_sec: .., tv_nsec: .. }".
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

  // A C `timespec`, wrapped unchanged.
  static constexpr SystemTime from_timespec(const timespec& t) {
    return SystemTime(sys::unix_::time::inner::SystemTime::from_timespec(sys::unix_::time::Timespec::from(t)));
  }
  constexpr const sys::unix_::time::inner::SystemTime& as_inner() const { return inner_; }
  static constexpr SystemTime from_inner(sys::unix_::time::inner::SystemTime s) { return SystemTime(s); }

 private:
  constexpr explicit SystemTime(sys::unix_::time::inner::SystemTime s) : inner_(s) {}
  sys::unix_::time::inner::SystemTime inner_;
};

inline constexpr SystemTime SystemTime::UNIX_EPOCH = SystemTime(sys::unix_::time::inner::UNIX_EPOCH);
inline constexpr SystemTime UNIX_EPOCH = SystemTime::UNIX_EPOCH;

}  // namespace zorv::time
