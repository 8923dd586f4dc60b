/*
 * Fills and reads the calling thread's `THREAD_INFO` cell. `current_thread` and `stack_guard` go
 * through `with_info`, which stores an unnamed record when the cell is empty. `set` insists on an
 * empty cell, so on a given thread it has to run before either of them. `current_thread_name` only
 * looks and leaves an empty cell empty.
 */
#include "zorv/std/sys_common/thread_info.hpp"

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/thread/local.hpp"

namespace zorv::sys_common::thread_info {

namespace {
using Record = cell::RefCell<Option<ThreadInfo>>;
ZORV_THREAD_LOCAL(Record, THREAD_INFO, Record());

// Runs `f` with the filled record, filling it first if needed; none when the record
// is no longer accessible.
template <class F>
auto with_info(F f) -> Option<decltype(f(std::declval<const ThreadInfo&>()))> {
  auto r = THREAD_INFO.try_with([&](Record& c) {
    // The shared borrow taken by the test ends with the condition; still held, it would clash with
    // `borrow_mut`.
    if (c.borrow()->is_none()) *c.borrow_mut() = Some(ThreadInfo{None, zorv::thread::Thread(None)});
    return f(**c.borrow());
  });
  if (r.is_err()) return None;
  return Some(std::move(r).unwrap());
}
}  // namespace

Option<zorv::thread::Thread> current_thread() {
  return with_info([](const ThreadInfo& info) { return info.thread.clone(); });
}

Option<GuardRange> stack_guard() {
  Option<Option<GuardRange>> guard = with_info([](const ThreadInfo& info) { return info.stack_guard; });
  return guard ? *guard : None;
}

void set(Option<GuardRange> stack_guard, zorv::thread::Thread thread, const panic::Location& loc) {
  THREAD_INFO.with([&](Record& c) {
    if (!c.borrow()->is_none()) panicking::panic("assertion failed: c.borrow().is_none()", loc);
    *c.borrow_mut() = Some(ThreadInfo{stack_guard, std::move(thread)});
  });
}

Option<Str> current_thread_name() {
  auto r = THREAD_INFO.try_with([](Record& c) -> Option<Str> {
    // A record that is mutably borrowed at this moment gives none instead of a panic.
    auto info = c.try_borrow();
    if (info.is_err() || info.unwrap()->is_none()) return None;
    return (**info.unwrap()).thread.name();
  });
  if (r.is_err()) return None;
  return std::move(r).unwrap();
}

}  // namespace zorv::sys_common::thread_info
