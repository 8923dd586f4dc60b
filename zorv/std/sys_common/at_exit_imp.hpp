// The at-exit queue: callables that run once when the program shuts down, after
// main returns or from `process::exit`, on the thread that performs the cleanup.
//
//   zorv::sys_common::at_exit([] { ... }).is_ok()   // false once the queue is closed
//
// The queue runs in passes: each pass takes every callable queued so far and runs
// them in the order they were pushed, without holding the lock, so a callable may
// queue further callables; those run in the next pass. After the tenth pass the
// queue is closed for good: a later push is refused and its callable destroyed
// without running.
#pragma once

#include "zorv/alloc/fn_once.hpp"
#include "zorv/core/result.hpp"

namespace zorv::sys_common {

namespace at_exit_imp {
// Queues `f`; false (and `f` destroyed unrun) when the queue is closed.
ZORV_API bool push(BoxFnOnce f);
// Runs the passes and closes the queue. Runs once per process, through
// `rt::cleanup`; a second call panics with "assertion failed: queue != DONE".
void cleanup();
}  // namespace at_exit_imp

// Boxes `f` and queues it: Ok if queued, Err if the queue is already closed (then `f`
// has been destroyed without running).
template <class F>
  requires std::is_invocable_v<F&>
zorv::Result<Unit, Unit> at_exit(F f) {
  if (at_exit_imp::push(BoxFnOnce(std::move(f)))) return Ok();
  return Err(Unit{});
}

}  // namespace zorv::sys_common
