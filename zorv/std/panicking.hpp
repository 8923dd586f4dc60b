// The calling thread's panic state, as locks and thread exits need it.
//
//   if (zorv::thread::panicking()) { ... }   // this thread is running a panic's cleanup
//
// Two counts stand behind the answer: `GLOBAL_PANIC_COUNT`, the sum over all threads,
// and a per-thread count. The global one is read first, so while no thread panics the
// check costs one relaxed load and no thread-local access. The panic machinery raises
// the counts when a panic starts (`increase`) and lowers them when a catch point takes
// the panic (`decrease`). Panics do not unwind yet (a panic reports and aborts), so
// nothing but tests moves the counts today; the panic work completes this module.
#pragma once

#include <atomic>

#include "zorv/core/types.hpp"

namespace zorv::panicking::panic_count {

// The sum of all threads' panic counts; 0 when no thread is panicking.
ZORV_API extern std::atomic<usize> GLOBAL_PANIC_COUNT;

// Raises the global and the calling thread's count by one; returns the new
// per-thread count.
ZORV_API usize increase();
// Lowers both counts by one.
ZORV_API void decrease();
// The calling thread's count.
ZORV_API usize get();
// Whether the calling thread's count is zero (the global one being non-zero).
ZORV_API bool is_zero_slow_path();

// Whether the calling thread has no panic in progress.
inline bool is_zero() {
  if (GLOBAL_PANIC_COUNT.load(std::memory_order_relaxed) == 0) [[likely]]
    return true;
  return is_zero_slow_path();
}

}  // namespace zorv::panicking::panic_count

namespace zorv::thread {

// True while the calling thread is panicking (its panic count is non-zero).
inline bool panicking() { return !panicking::panic_count::is_zero(); }

}  // namespace zorv::thread
