// The parker behind `thread::park` and `Thread::unpark`: one 32-bit word per thread,
// used as a futex.
//
// State: EMPTY (0) no token, nobody parked; PARKED (-1) the owner sleeps or is
// about to; NOTIFIED (1) a token waits to be consumed. Only the owning thread
// parks; any thread unparks. Tokens do not accumulate: several unparks before a park
// leave one. A parked thread that wakes sees everything the unparking thread did
// before `unpark`.
#pragma once

#include <atomic>

#include "zorv/core/time.hpp"
#include "zorv/core/types.hpp"

namespace zorv::sys_common::thread_parker {

class Parker {
 public:
  static constexpr i32 EMPTY = 0;
  static constexpr i32 PARKED = -1;
  static constexpr i32 NOTIFIED = 1;

  constexpr Parker() = default;
  Parker(const Parker&) = delete;
  Parker& operator=(const Parker&) = delete;

  // Consumes the token if there is one, else sleeps until an unpark.
  ZORV_API void park();
  // As `park`, but gives up after `timeout`; any waiting token is consumed on the
  // way out, whatever ended the wait.
  ZORV_API void park_timeout(time::Duration timeout);
  // Leaves a token and wakes the owner if it sleeps.
  ZORV_API void unpark();

  i32 state() const { return state_.load(std::memory_order_relaxed); }

 private:
  std::atomic<i32> state_{EMPTY};
};

}  // namespace zorv::sys_common::thread_parker
