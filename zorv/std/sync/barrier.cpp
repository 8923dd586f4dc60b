/*
 * Counts arrivals under one mutex; the last thread of a round resets the count, advances the
 * generation and wakes the waiters.
 */
#include "zorv/std/sync/barrier.hpp"

namespace zorv::sync {

fmt::Result BarrierWaitResult::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("BarrierWaitResult").field("is_leader", is_leader_).finish();
}

Barrier::Barrier(usize num_threads) : lock_(BarrierState{0, 0}), num_threads_(num_threads) {}

BarrierWaitResult Barrier::wait() const {
  MutexGuard<BarrierState> lock = lock_.lock().unwrap();
  usize local_gen = lock->generation_id;
  lock->count += 1;
  if (lock->count < num_threads_) {
    // Spurious wake-ups keep waiting until this round ends.
    while (local_gen == lock->generation_id && lock->count < num_threads_) lock = cvar_.wait(std::move(lock)).unwrap();
    return BarrierWaitResult(false);
  }
  // Waiters leave because the generation changed, even if new arrivals raise the count again. With
  // three threads, the third sets generation 0 to 1, which no longer matches the waiters'
  // `local_gen`.
  lock->count = 0;
  lock->generation_id = local_gen + 1;
  cvar_.notify_all();
  return BarrierWaitResult(true);
}

}  // namespace zorv::sync
