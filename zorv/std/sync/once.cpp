#include "zorv/std/sync/once.hpp"

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic.hpp"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::sync {

namespace {

u32* word(std::atomic<u32>& a) { return reinterpret_cast<u32*>(&a); }

// Sleeps while the word holds `expected` (returns at once if it does not; spurious
// wake-ups are possible, callers re-check).
void futex_wait(std::atomic<u32>& a, u32 expected) {
  ::syscall(SYS_futex, word(a), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void futex_wake_all(std::atomic<u32>& a) {
  ::syscall(SYS_futex, word(a), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

void Once::call_inner(void (*run)(void*), void* data) {
  u32 state = state_.load(std::memory_order_acquire);
  for (;;) {
    switch (state) {
      case COMPLETE:
        return;
      case INCOMPLETE: {
        if (!state_.compare_exchange_weak(state, RUNNING, std::memory_order_acquire, std::memory_order_acquire))
          continue;
        // Publishes the end of the run and wakes the sleepers, also when `run` does
        // not return normally (then the object goes back to INCOMPLETE).
        struct Publish {
          std::atomic<u32>& state;
          u32 end = INCOMPLETE;
          ~Publish() {
            if (state.exchange(end, std::memory_order_acq_rel) == RUNNING_WAITED) futex_wake_all(state);
          }
        } publish{state_};
        run(data);
        publish.end = COMPLETE;
        return;
      }
      case RUNNING:
        if (!state_.compare_exchange_weak(state, RUNNING_WAITED, std::memory_order_acquire,
                                          std::memory_order_acquire))
          continue;
        state = RUNNING_WAITED;
        [[fallthrough]];
      case RUNNING_WAITED:
        futex_wait(state_, RUNNING_WAITED);
        state = state_.load(std::memory_order_acquire);
        continue;
      default:
        // Not one of the states above: the word was overwritten.
        ZORV_PANIC("Once state word holds an unknown state: {}", state);
    }
  }
}

fmt::Result Once::fmt_debug(fmt::Formatter& f) const { return f.write_str("Once { .. }"); }

}  // namespace zorv::sync
