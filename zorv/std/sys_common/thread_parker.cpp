#include "zorv/std/sys_common/thread_parker.hpp"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::sys_common::thread_parker {

namespace {
// Sleeps while `*word` is `expected`, at most `timeout` when given. Wake-ups may be
// spurious; callers re-check the state.
void futex_wait(std::atomic<i32>& word, i32 expected, const timespec* timeout) {
  ::syscall(SYS_futex, reinterpret_cast<i32*>(&word), FUTEX_WAIT | FUTEX_PRIVATE_FLAG, expected, timeout,
            nullptr, 0);
}
void futex_wake_one(std::atomic<i32>& word) {
  ::syscall(SYS_futex, reinterpret_cast<i32*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, nullptr, 0);
}
}  // namespace

void Parker::park() {
  // NOTIFIED → EMPTY (token consumed) or EMPTY → PARKED.
  if (state_.fetch_sub(1, std::memory_order_acquire) == NOTIFIED) return;
  for (;;) {
    futex_wait(state_, PARKED, nullptr);
    i32 notified = NOTIFIED;
    if (state_.compare_exchange_strong(notified, EMPTY, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
}

void Parker::park_timeout(time::Duration timeout) {
  if (state_.fetch_sub(1, std::memory_order_acquire) == NOTIFIED) return;
  // Seconds beyond the signed range: wait without a limit.
  if (timeout.as_secs() <= u64(INT64_MAX)) {
    timespec ts{time_t(timeout.as_secs()), long(timeout.subsec_nanos())};
    futex_wait(state_, PARKED, &ts);
  } else {
    futex_wait(state_, PARKED, nullptr);
  }
  // Token, time-out or spurious wake-up: leave EMPTY either way.
  state_.exchange(EMPTY, std::memory_order_acquire);
}

void Parker::unpark() {
  if (state_.exchange(NOTIFIED, std::memory_order_release) == PARKED) futex_wake_one(state_);
}

}  // namespace zorv::sys_common::thread_parker
