// `Barrier`: lets a fixed number of threads wait until all of them have arrived.
//
//   zorv::sync::Barrier b(3);
//   // on each of three threads:
//   if (b.wait().is_leader()) { ... }   // exactly one thread per round is the leader
//
// The barrier is reusable: after a round completes the next `num_threads` callers
// form the next round. A barrier for 0 or 1 threads never blocks and makes every
// caller the leader. `wait` panics with "called `Result::unwrap()` on an `Err`
// value: PoisonError { inner: .. }" if a thread panicked inside the barrier.
//
// Debug: "Barrier { .. }"; a result: "BarrierWaitResult { is_leader: true }".
#pragma once

#include "zorv/std/sync/condvar.hpp"

namespace zorv::sync {

class BarrierWaitResult {
 public:
  explicit constexpr BarrierWaitResult(bool is_leader) : is_leader_(is_leader) {}
  // Whether this thread completed the round.
  constexpr bool is_leader() const { return is_leader_; }
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  bool is_leader_;
};

class Barrier {
 public:
  ZORV_API explicit Barrier(usize num_threads);
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  // Blocks until `num_threads` threads (this one included) have called `wait` in the
  // current round.
  ZORV_API BarrierWaitResult wait() const;

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("Barrier").finish_non_exhaustive(); }

 private:
  struct BarrierState {
    usize count;
    usize generation_id;
  };
  Mutex<BarrierState> lock_;
  Condvar cvar_;
  usize num_threads_;
};

}  // namespace zorv::sync
