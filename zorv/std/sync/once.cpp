#include "zorv/std/sync/once.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic.hpp"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::sync {

namespace {

// A node of the waiter queue, on the waiting thread's stack. Aligned to 4 so its
// address leaves the two state bits free.
//
// Waiting sleeps on the node's own `signaled` word with futex: the thread parker
// is not available yet, and a per-waiter futex word gives the same guarantees (a
// wake that comes before the sleep is not lost, because the sleep only starts
// while the word still reads 0).
struct alignas(4) Waiter {
  const Waiter* next;
  std::atomic<u32> signaled;
};
static_assert(alignof(Waiter) >= 4);

u32* futex_word(std::atomic<u32>& a) { return reinterpret_cast<u32*>(&a); }

// Publishes the end of a run and wakes every waiter, also when the initialisation
// does not return normally: then `set_state_on_drop_to` is still POISONED.
struct WaiterQueue {
  std::atomic<usize>& state_and_queue;
  usize set_state_on_drop_to;

  WaiterQueue(std::atomic<usize>& word, usize on_drop) : state_and_queue(word), set_state_on_drop_to(on_drop) {}
  WaiterQueue(const WaiterQueue&) = delete;
  WaiterQueue& operator=(const WaiterQueue&) = delete;

  ~WaiterQueue() noexcept(false) {
    usize prev = state_and_queue.exchange(set_state_on_drop_to, std::memory_order_acq_rel);
    ZORV_ASSERT_EQ(prev & Once::STATE_MASK, Once::RUNNING);
    // Newest waiter first. `next` is read before `signaled` is set: from that
    // moment the waiter may return and its node is gone. The wake-up then names
    // an address that may already be reused; that only costs a spurious wake-up
    // to whoever sleeps there, which every futex user re-checks for (or EFAULT if
    // the stack has been unmapped, which is ignored).
    const Waiter* w = reinterpret_cast<const Waiter*>(prev & ~Once::STATE_MASK);
    while (w != nullptr) {
      const Waiter* next = w->next;
      auto* sig = const_cast<std::atomic<u32>*>(&w->signaled);
      sig->store(1, std::memory_order_release);
      ::syscall(SYS_futex, futex_word(*sig), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
      w = next;
    }
  }
};

// Queues this thread and sleeps until the run that `current` shows has ended.
void wait(std::atomic<usize>& state_and_queue, usize current) {
  for (;;) {
    if ((current & Once::STATE_MASK) != Once::RUNNING) return;
    Waiter node{reinterpret_cast<const Waiter*>(current & ~Once::STATE_MASK), {0}};
    usize me = reinterpret_cast<usize>(&node) | Once::RUNNING;
    if (!state_and_queue.compare_exchange_weak(current, me, std::memory_order_release,
                                               std::memory_order_relaxed))
      continue;  // `current` now holds the value found
    // Stay until the waker is done with the node, whatever wakes us.
    while (node.signaled.load(std::memory_order_acquire) == 0)
      ::syscall(SYS_futex, futex_word(node.signaled), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    return;
  }
}

}  // namespace

void Once::call_inner(bool force, void (*init)(void*, const OnceState&), void* data) {
  usize state = state_and_queue_.load(std::memory_order_acquire);
  for (;;) {
    switch (state) {
      case COMPLETE:
        return;
      case POISONED:
        if (!force) ZORV_PANIC("Once instance has previously been poisoned");
        [[fallthrough]];
      case INCOMPLETE: {
        usize observed = state;
        if (!state_and_queue_.compare_exchange_weak(state, RUNNING, std::memory_order_acquire,
                                                    std::memory_order_acquire))
          continue;
        WaiterQueue queue{state_and_queue_, POISONED};
        OnceState once_state(observed == POISONED);
        init(data, once_state);
        queue.set_state_on_drop_to = once_state.set_state_on_drop_to_;
        return;
      }
      default:
        if ((state & STATE_MASK) != RUNNING)
          panicking::panic("assertion failed: state_and_queue & STATE_MASK == RUNNING",
                           panic::Location::caller());
        wait(state_and_queue_, state);
        state = state_and_queue_.load(std::memory_order_acquire);
        continue;
    }
  }
}

fmt::Result Once::fmt_debug(fmt::Formatter& f) const { return f.write_str("Once { .. }"); }

fmt::Result OnceState::fmt_debug(fmt::Formatter& f) const {
  usize to = set_state_on_drop_to_;
  return f.debug_struct("OnceState").field("poisoned", poisoned_).field("set_state_on_drop_to", to).finish();
}

}  // namespace zorv::sync
