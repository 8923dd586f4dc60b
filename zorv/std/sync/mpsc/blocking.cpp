/*
 * Creates, signals and waits on token pairs whose halves share one counted heap object. A signal
 * sets the flag before unparking; both waits reload it after each park, then drop their reference
 * through release.
 */
#include "zorv/std/sync/mpsc/blocking.hpp"

#include <new>

#include "zorv/alloc/alloc.hpp"
#include "zorv/std/sync/mpsc/backoff.hpp"
#include "zorv/std/thread/thread.hpp"

namespace zorv::sync::mpsc::blocking {

namespace internal {
void release(Inner* inner) {
  if (inner->refs.fetch_sub(1, std::memory_order_release) != 1) return;
  // Acquire every other holder's last use before the object goes.
  (void)inner->refs.load(std::memory_order_acquire);
  inner->~Inner();
  __zorv_dealloc(inner, sizeof(Inner), alignof(Inner));
}
}  // namespace internal

std::pair<WaitToken, SignalToken> tokens(const panic::Location& loc) {
  // Taken before the allocation, so a panic here leaves no block to free.
  thread::Thread me = thread::current(loc);
  void* p = __zorv_alloc(sizeof(internal::Inner), alignof(internal::Inner));
  if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<internal::Inner>());
  auto* inner = new (p) internal::Inner(std::move(me));
  return {WaitToken(inner), SignalToken(inner)};
}

bool SignalToken::signal() const {
  bool expected = false;
  // Clones may race here, but one exchange turns false to true, so one caller unparks.
  if (!inner_->woken.compare_exchange_strong(expected, true, std::memory_order_seq_cst)) return false;
  inner_->thread.unpark();
  return true;
}

void WaitToken::wait() && {
  internal::Inner* inner = std::exchange(inner_, nullptr);
  while (!inner->woken.load(std::memory_order_seq_cst)) inner->thread.park();
  internal::release(inner);
}

bool WaitToken::wait_max_until(time::Instant end) && {
  internal::Inner* inner = std::exchange(inner_, nullptr);
  bool woken = true;
  while (!inner->woken.load(std::memory_order_seq_cst)) {
    time::Instant now = time::Instant::now();
    // Leaving here keeps end - now above zero; a signal landing after the flag load still yields
    // false, so wait_ready rechecks the queue.
    if (now >= end) {
      woken = false;
      break;
    }
    inner->thread.park_timeout(end - now);
  }
  internal::release(inner);
  return woken;
}

}  // namespace zorv::sync::mpsc::blocking

namespace zorv::sync::mpsc::internal {
// Defined here so backoff.hpp need not include the thread header.
void Backoff::yield_now() { thread::yield_now(); }
}  // namespace zorv::sync::mpsc::internal
