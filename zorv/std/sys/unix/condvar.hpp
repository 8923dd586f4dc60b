// A thin wrapper over `pthread_cond_t` whose timed waits measure against the
// monotonic clock (so changes of the wall clock do not shorten or stretch them).
// Created zeroed, configured in place by `init`; must not move once in use.
#pragma once

#include <pthread.h>

#include "zorv/core/time.hpp"

namespace zorv::sys::unix_::condvar {

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // Selects the monotonic clock. Each of the four calls must return 0 (equality
  // assertion panic otherwise).
  ZORV_API void init();
  void notify_one() { (void)pthread_cond_signal(&inner_); }
  void notify_all() { (void)pthread_cond_broadcast(&inner_); }
  // `mutex` must be held; it is released while waiting and held again on return.
  void wait(pthread_mutex_t* mutex) { (void)pthread_cond_wait(&inner_, mutex); }
  // As `wait`, for at most `dur`: true when woken, false on time-out. A deadline
  // beyond the clock's range waits until the largest representable time.
  ZORV_API bool wait_timeout(pthread_mutex_t* mutex, time::Duration dur);
  void destroy() { (void)pthread_cond_destroy(&inner_); }

 private:
  pthread_cond_t inner_ = PTHREAD_COND_INITIALIZER;
};

}  // namespace zorv::sys::unix_::condvar
