// The per-thread record of the calling thread: its `Thread` handle and the address
// range of its stack guard.
//
// The runtime entry fills it for the main thread (named "main"), the spawning code
// for each spawned thread before the user's function runs. On any other thread the
// first `current_thread()` or `stack_guard()` fills it with an unnamed handle and no
// guard. The record is dropped at thread exit, after which both return none.
#pragma once

#include "zorv/core/cell.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/str/str.hpp"
#include "zorv/std/sys/unix/stack_overflow.hpp"
#include "zorv/std/thread/handle.hpp"

namespace zorv::sys_common::thread_info {

// The guard pages' address range, [start, end) (computed by the platform layer).
using GuardRange = sys::unix_::thread::guard::GuardRange;

struct ThreadInfo {
  Option<GuardRange> stack_guard;
  zorv::thread::Thread thread;
};

// A clone of the calling thread's handle; none once its record is destroyed.
ZORV_API Option<zorv::thread::Thread> current_thread();
// The calling thread's guard range, if one was recorded.
ZORV_API Option<GuardRange> stack_guard();
// Records the calling thread's guard and handle. The record must still be empty:
// otherwise panics with "assertion failed: c.borrow().is_none()".
ZORV_API void set(Option<GuardRange> stack_guard, zorv::thread::Thread thread,
                  const panic::Location& loc = panic::Location::caller());

// The calling thread's name, for reports; none for an unnamed thread or once the
// record is gone. The view lives as long as the thread's record.
Option<Str> current_thread_name();

}  // namespace zorv::sys_common::thread_info
