#include "zorv/std/sync/once.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"

#include "zorv/std/thread/thread.hpp"

namespace zorv::sync {

namespace {

// A node of the waiter queue, on the waiting thread's stack. Its alignment (that of
// its pointer member, at least 4) leaves the two state bits of its address free.
struct Waiter {
  Option<thread::Thread> thread;  // taken out by the waker
  Waiter* next;
  std::atomic<bool> signaled;
};
static_assert(alignof(Waiter) >= 4);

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
    // Newest waiter first. `next` and the handle are taken before `signaled` is
    // set: from that moment the waiter may return and its node is gone.
    Waiter* w = reinterpret_cast<Waiter*>(prev & ~Once::STATE_MASK);
    while (w != nullptr) {
      Waiter* next = w->next;
      thread::Thread t = w->thread.take().unwrap();
      w->signaled.store(true, std::memory_order_release);
      t.unpark();
      w = next;
    }
  }
};

// Queues this thread and parks until the run that `current` shows has ended.
void wait(std::atomic<usize>& state_and_queue, usize current) {
  for (;;) {
    if ((current & Once::STATE_MASK) != Once::RUNNING) return;
    Waiter node{Some(thread::current()), reinterpret_cast<Waiter*>(current & ~Once::STATE_MASK), {false}};
    usize me = reinterpret_cast<usize>(&node) | Once::RUNNING;
    if (!state_and_queue.compare_exchange_weak(current, me, std::memory_order_release,
                                               std::memory_order_relaxed))
      continue;  // `current` now holds the value found
    // Stay until the waker is done with the node, whatever wakes us. An unpark
    // that comes before the park leaves a token, so it is not lost.
    while (!node.signaled.load(std::memory_order_acquire)) thread::park();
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
