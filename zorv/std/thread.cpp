/*
 * Hands out thread identifiers, builds handles and backs the free functions that act on the
 * calling thread. `current` fetches the handle from the per-thread record, and `park` and
 * `park_timeout` go through it. `spawn_unchecked` starts a platform thread with the given or
 * default stack size; `enter` names the running thread and records its handle.
 */
#include "zorv/std/thread.hpp"

#include <unistd.h>

#include "zorv/core/panic.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/sys_common/mutex.hpp"
#include "zorv/std/sys_common/thread.hpp"
#include "zorv/std/sys_common/thread_info.hpp"

namespace zorv::thread {

namespace {
constinit sys_common::mutex::StaticMutex GUARD;
u64 COUNTER = 1;
}  // namespace

ThreadId ThreadId::new_() {
  auto guard = GUARD.lock();
  // Tested before the increment, so the counter cannot wrap round to 0.
  if (COUNTER == ~u64(0)) ZORV_PANIC("failed to generate unique thread ID: bitspace exhausted");
  return ThreadId(COUNTER++);
}

namespace {
Option<ffi::CString> c_name(Option<String> name) {
  if (!name) return None;
  auto c = ffi::CString::new_(std::move(*name));
  if (c.is_err()) ZORV_PANIC("thread name may not contain interior null bytes: {:?}", std::move(c).unwrap_err());
  return Some(std::move(c).unwrap());
}
}  // namespace

Thread::Thread(Option<String> name) : inner_(Inner(c_name(std::move(name)), ThreadId::new_())) {}

Option<Str> Thread::name() const {
  if (!inner_->name) return None;
  Slice<const u8> bytes = inner_->name->as_bytes();
  return Some(str::from_utf8_unchecked(bytes));
}

Thread current(const panic::Location& loc) {
  // A thread without a record gets an unnamed one here, so the panic is left for a record already
  // destroyed.
  return sys_common::thread_info::current_thread().expect(
      "use of std::thread::current() is not possible after the thread's local data has been destroyed", loc);
}

void park(const panic::Location& loc) { current(loc).park(); }

void park_timeout(time::Duration dur, const panic::Location& loc) { current(loc).park_timeout(dur); }

zorv::Result<NonZeroUsize, io::Error> available_concurrency() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n == -1) return Err(io::Error::last_os_error());
  if (n == 0)
    return Err(io::Error(io::ErrorKind::NotFound,
                         Str("The number of hardware threads is not known for the target platform")));
  // -1 and 0 have returned above, which is what the unchecked constructor relies on.
  return Ok(NonZeroUsize::new_unchecked(usize(n)));
}

namespace internal {

zorv::Result<sys::unix_::thread::Thread, io::Error> spawn_unchecked(Option<usize> stack_size, BoxFnOnce main) {
  usize stack = stack_size ? *stack_size : sys_common::thread::min_stack();
  return sys::unix_::thread::Thread::new_(stack, std::move(main));
}

// Has to run before the new thread first asks for its own handle: `set` panics on a record that is
// already filled.
void enter(const Thread& thread) {
  if (auto name = thread.cname()) sys::unix_::thread::Thread::set_name(*name);
  // The stack guard of a spawned thread comes with the stack-overflow handling.
  sys_common::thread_info::set(None, thread.clone());
}

}  // namespace internal

}  // namespace zorv::thread
