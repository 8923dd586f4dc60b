// `Condvar`: a condition variable, for waiting on a `Mutex` until another thread
// signals a change.
//
//   zorv::sync::Mutex<bool> ready(false);
//   zorv::sync::Condvar cv;
//   // waiter:
//   auto g = cv.wait_while(ready.lock().unwrap(), [](bool& r) { return !r; }).unwrap();
//   // notifier:
//   *ready.lock().unwrap() = true;
//   cv.notify_one();
//
// A wait releases the guard's mutex, blocks, and takes the mutex again before it
// returns the guard: as success, or inside `PoisonError` when the mutex is poisoned
// by then. Waits may wake spuriously; `wait_while` re-checks its condition. Timed
// waits measure against the monotonic clock. A condition variable is bound to the
// mutex of its first wait: waiting with another mutex later panics with "attempted
// to use a condition variable with two mutexes". (A Mutex moved to a new place keeps
// its OS mutex, so it is the same mutex for this check.)
//
// Debug: "Condvar { .. }".
#pragma once

#include <utility>

#include "zorv/std/sync/mutex.hpp"
#include "zorv/std/sys_common/condvar/condvar.hpp"
#include "zorv/std/time.hpp"

namespace zorv::sync {

// Whether a timed wait ended by time-out. Debug: "WaitTimeoutResult(true)".
class WaitTimeoutResult {
 public:
  explicit constexpr WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
  constexpr bool timed_out() const { return timed_out_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("WaitTimeoutResult").field(timed_out_).finish(); }
  friend constexpr bool operator==(WaitTimeoutResult, WaitTimeoutResult) = default;

 private:
  bool timed_out_;
};

class Condvar {
 public:
  Condvar() = default;
  // The source must have no waiters and is unusable afterwards.
  Condvar(Condvar&&) noexcept = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // Blocks until notified (or woken spuriously).
  template <class T>
  LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) const {
    inner_.wait(guard.lock_->inner_);
    return result(std::move(guard));
  }

  // Waits while `condition(value)` is true (checked first, before any wait).
  template <class T, class F>
  LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, F&& condition) const {
    while (condition(*guard)) {
      inner_.wait(guard.lock_->inner_);
      if (guard.lock_->poison_.get()) return result(std::move(guard));
    }
    return result(std::move(guard));
  }

  // Blocks until notified or until `dur` has passed on the monotonic clock.
  template <class T>
  LockResult<std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout(MutexGuard<T> guard,
                                                                       time::Duration dur) const {
    bool woken = inner_.wait_timeout(guard.lock_->inner_, dur);
    using P = std::pair<MutexGuard<T>, WaitTimeoutResult>;
    const sys_common::poison::Flag& poison = guard.lock_->poison_;
    return poison.wrap(P(std::move(guard), WaitTimeoutResult(!woken)));
  }

  // Waits while `condition(value)` is true (checked first, before any wait), for at
  // most `dur` in all on the monotonic clock: each wake-up that finds the condition
  // still true waits again for what is left. The result says whether the time ran
  // out with the condition still true. A poisoned mutex ends the wait at once, with
  // the guard and the result inside the `PoisonError`.
  template <class T, class F>
  LockResult<std::pair<MutexGuard<T>, WaitTimeoutResult>> wait_timeout_while(MutexGuard<T> guard,
                                                                             time::Duration dur,
                                                                             F&& condition) const {
    using P = std::pair<MutexGuard<T>, WaitTimeoutResult>;
    const time::Instant start = time::Instant::now();
    for (;;) {
      if (!condition(*guard)) return result(P(std::move(guard), WaitTimeoutResult(false)));
      Option<time::Duration> left = dur.checked_sub(start.elapsed());
      if (left.is_none()) return result(P(std::move(guard), WaitTimeoutResult(true)));
      bool woken = inner_.wait_timeout(guard.lock_->inner_, *left);
      if (guard.lock_->poison_.get()) return result(P(std::move(guard), WaitTimeoutResult(!woken)));
    }
  }

  void notify_one() const { inner_.notify_one(); }
  void notify_all() const { inner_.notify_all(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("Condvar").finish_non_exhaustive(); }

 private:
  template <class T>
  static LockResult<MutexGuard<T>> result(MutexGuard<T>&& guard) {
    const sys_common::poison::Flag& poison = guard.lock_->poison_;
    return poison.wrap(std::move(guard));
  }
  template <class T>
  static LockResult<std::pair<MutexGuard<T>, WaitTimeoutResult>> result(
      std::pair<MutexGuard<T>, WaitTimeoutResult>&& p) {
    const sys_common::poison::Flag& poison = p.first.lock_->poison_;
    return poison.wrap(std::move(p));
  }
  mutable sys_common::condvar::Condvar inner_;
};

}  // namespace zorv::sync
