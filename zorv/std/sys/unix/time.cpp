/*
 * Does checked arithmetic on second and nanosecond pairs, and reads and formats the clock types
 * built on them. Differences between two times go through one helper that needs the larger operand
 * first, so sub_timespec compares before calling it. Adding or subtracting a Duration carries or
 * borrows at most one second, because both nanosecond parts are below a billion.
 */
#include "zorv/std/sys/unix/time.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::sys::unix_::time {

namespace {

constexpr i64 NSEC_PER_SEC = 1'000'000'000;
constexpr u64 I64_MAX = u64(~u64(0) >> 1);

// The larger minus the smaller. The seconds difference lies in [0, 2^64) and is
// exact in wrapping u64 arithmetic even when it exceeds the i64 range.
Duration gap(const Timespec& hi, const Timespec& lo) {
  u64 secs = u64(hi.tv_sec) - u64(lo.tv_sec);
  u32 nanos;
  if (hi.tv_nsec >= lo.tv_nsec) {
    nanos = u32(hi.tv_nsec - lo.tv_nsec);
  } else {
    // Borrow a second: {5, 100} minus {3, 200} gives 2 - 1 = 1 second and 100 + 1,000,000,000 -
    // 200 = 999,999,900 nanoseconds. As hi is not below lo, secs is at least 1 here.
    secs -= 1;
    nanos = u32(hi.tv_nsec + NSEC_PER_SEC - lo.tv_nsec);
  }
  return Duration::new_(secs, nanos);
}


fmt::Result debug_timespec(Str name, const Timespec& t, fmt::Formatter& f) {
  return f.debug_struct(name).field("tv_sec", t.tv_sec).field("tv_nsec", t.tv_nsec).finish();
}

}  // namespace

Result<Duration, Duration> Timespec::sub_timespec(const Timespec& other) const {
  if (*this >= other) return Ok(gap(*this, other));
  return Err(gap(other, *this));
}

Option<Timespec> Timespec::checked_add_duration(Duration d) const {
  // A larger count would turn negative in the i64 cast below.
  if (d.as_secs() > I64_MAX) return None;
  i64 secs;
  if (__builtin_add_overflow(tv_sec, i64(d.as_secs()), &secs)) return None;
  i64 nsec = tv_nsec + i64(d.subsec_nanos());
  if (nsec >= NSEC_PER_SEC) {
    nsec -= NSEC_PER_SEC;
    if (__builtin_add_overflow(secs, i64(1), &secs)) return None;
  }
  return Some(Timespec{secs, nsec});
}

Option<Timespec> Timespec::checked_sub_duration(Duration d) const {
  if (d.as_secs() > I64_MAX) return None;
  i64 secs;
  if (__builtin_sub_overflow(tv_sec, i64(d.as_secs()), &secs)) return None;
  i64 nsec = tv_nsec - i64(d.subsec_nanos());
  if (nsec < 0) {
    nsec += NSEC_PER_SEC;
    if (__builtin_sub_overflow(secs, i64(1), &secs)) return None;
  }
  return Some(Timespec{secs, nsec});
}

namespace inner {

void clock_failed(const panic::Location& loc) {
  // Captures errno before any other call can overwrite it; unwrapping the Err then panics at loc.
  Result<Unit, io::Error> r = Err(io::Error::last_os_error());
  std::move(r).unwrap(loc);
  __builtin_unreachable();
}


SystemTime SystemTime::now() { return SystemTime(read_clock(CLOCK_REALTIME)); }

fmt::Result Instant::fmt_debug(fmt::Formatter& f) const { return debug_timespec("Instant", t_, f); }
fmt::Result SystemTime::fmt_debug(fmt::Formatter& f) const { return debug_timespec("SystemTime", t_, f); }

}  // namespace inner

}  // namespace zorv::sys::unix_::time
