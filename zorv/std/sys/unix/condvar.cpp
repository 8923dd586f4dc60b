/*
 * Bounds waits on a pthread condition variable by an absolute deadline. `init` binds the variable
 * to the monotonic clock, and `wait_timeout` computes its deadline from that same clock, so `init`
 * has to run before the first timed wait.
 */
#include "zorv/std/sys/unix/condvar.hpp"

#include <cerrno>
#include <ctime>
#include <limits>

#include "zorv/core/panic/panic.hpp"

namespace zorv::sys::unix_::condvar {

void Condvar::init() {
  pthread_condattr_t attr;
  int r = pthread_condattr_init(&attr);
  ZORV_ASSERT_EQ(r, 0);
  r = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  ZORV_ASSERT_EQ(r, 0);
  r = pthread_cond_init(&inner_, &attr);
  ZORV_ASSERT_EQ(r, 0);
  r = pthread_condattr_destroy(&attr);
  ZORV_ASSERT_EQ(r, 0);
}

bool Condvar::wait_timeout(pthread_mutex_t* mutex, time::Duration dur) {
  timespec now;
  int r = clock_gettime(CLOCK_MONOTONIC, &now);
  ZORV_ASSERT_EQ(r, 0);

  // Both are below 10^9, so the sum fits in 32 bits.
  u32 nsec = dur.subsec_nanos() + u32(now.tv_nsec);
  constexpr i64 MAX_SECS = std::numeric_limits<i64>::max();
  i64 sec = dur.as_secs() > u64(MAX_SECS) ? MAX_SECS : i64(dur.as_secs());
  timespec deadline;
  // At most one second carries over: 0.7 s from a clock at 5.6 s sums to 1300000000 ns, giving a
  // deadline of 6.3 s. Overflow in either addition selects the latest time.
  if (__builtin_add_overflow(sec, i64(nsec / time::Duration::NANOS_PER_SEC), &sec) ||
      __builtin_add_overflow(sec, i64(now.tv_sec), &sec)) {
    deadline.tv_sec = MAX_SECS;
    deadline.tv_nsec = 999999999;
  } else {
    deadline.tv_sec = sec;
    deadline.tv_nsec = long(nsec % time::Duration::NANOS_PER_SEC);
  }

  r = pthread_cond_timedwait(&inner_, mutex, &deadline);
  if (r != ETIMEDOUT && r != 0) [[unlikely]]
    panicking::panic("assertion failed: r == libc::ETIMEDOUT || r == 0", panic::Location::caller());
  // Spurious wake-ups also give true, so the caller must recheck its condition.
  return r == 0;
}

}  // namespace zorv::sys::unix_::condvar
