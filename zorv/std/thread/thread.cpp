/*
 * Gives the calling thread its handle, parks it through that handle, and carries out the platform
 * half of spawning. `Builder::spawn` passes a closure to `spawn_unchecked`; on the new thread that
 * closure calls `enter` first, then the user's function.
 */
#include "zorv/std/thread/thread.hpp"

#include <unistd.h>

#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/sys_common/thread.hpp"
#include "zorv/std/sys_common/thread_info.hpp"

namespace zorv::thread {

Thread current(const panic::Location& loc) {
  return sys_common::thread_info::current_thread().expect(
      "use of std::thread::current() is not possible after the thread's local data has been destroyed", loc);
}

void park(const panic::Location& loc) { current(loc).park(); }

void park_timeout(time::Duration dur, const panic::Location& loc) { current(loc).park_timeout(dur); }

zorv::Result<NonZeroUsize, io::Error> available_concurrency() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (n == -1) return Err(io::Error::last_os_error());
  // Both checks must precede the cast: -1 would become a huge `usize`, and `new_unchecked` relies
  // on a nonzero value. A reading of 8 gives Ok(8).
  if (n == 0)
    return Err(io::Error(io::ErrorKind::NotFound,
                         Str("The number of hardware threads is not known for the target platform")));
  return Ok(NonZeroUsize::new_unchecked(usize(n)));
}

namespace internal {

zorv::Result<sys::unix_::thread::Thread, io::Error> spawn_unchecked(Option<usize> stack_size, BoxFnOnce main) {
  usize stack = stack_size ? *stack_size : sys_common::thread::min_stack();
  return sys::unix_::thread::Thread::new_(stack, std::move(main));
}

void enter(const Thread& thread) {
  if (auto name = thread.cname()) sys::unix_::thread::Thread::set_name(*name);
  // Must run on the new thread, before user code. Otherwise `current()` would make a separate
  // unnamed handle, and `unpark` through the `JoinHandle` would not wake a `park` here.
  sys_common::thread_info::set(sys::unix_::thread::guard::current(), thread.clone());
}

}  // namespace internal

}  // namespace zorv::thread
