// Backing off in the channels' wait loops: a few growing bursts of the processor's
// spin-wait hint, then yields of the time slice. A waiter that is about to park
// first spins for a short while, since the other side often acts within a few
// hundred nanoseconds and a park and unpark costs two system calls.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::sync::mpsc::internal {

class Backoff {
 public:
  // After a failed compare-and-exchange on a contended word: spin only.
  void spin() {
    u32 n = 1u << (step_ < SPIN_LIMIT ? step_ : SPIN_LIMIT);
    for (u32 i = 0; i < n; ++i) relax();
    if (step_ <= SPIN_LIMIT) ++step_;
  }
  // While waiting for another thread to finish a short step: spin, then yield.
  void snooze() {
    if (step_ <= SPIN_LIMIT) {
      u32 n = 1u << step_;
      for (u32 i = 0; i < n; ++i) relax();
    } else {
      yield_now();
    }
    if (step_ <= YIELD_LIMIT) ++step_;
  }
  // True once spinning stops paying and the waiter should park instead.
  bool is_completed() const { return step_ > YIELD_LIMIT; }

 private:
  static constexpr u32 SPIN_LIMIT = 6;
  static constexpr u32 YIELD_LIMIT = 10;
  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  ZORV_API static void yield_now();
  u32 step_ = 0;
};

}  // namespace zorv::sync::mpsc::internal
