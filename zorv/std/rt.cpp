#include "zorv/std/rt.hpp"

#include "zorv/std/panicking.hpp"
#include "zorv/std/sync/once.hpp"
#include "zorv/std/sys/unix/args.hpp"
#include "zorv/std/sys/unix/init.hpp"
#include "zorv/std/sys/unix/stack_overflow.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"
#include "zorv/std/sys_common/thread_info.hpp"
#include "zorv/std/sys_common/util.hpp"

namespace zorv::rt {

isize lang_start_internal(const MainFn& main, isize /*argc*/, const u8* const* /*argv*/) {
  sys::unix_::init();
  // The main thread's guard range, then the SIGSEGV/SIGBUS handler and the main
  // alternate signal stack (zorv/std/sys/unix/stack_overflow.hpp).
  Option<sys_common::thread_info::GuardRange> guard = sys::unix_::thread::guard::init();
  sys::unix_::stack_overflow::imp::init(&sys_common::util::report_overflow);
  // Panics and the overflow report on this thread name it "main" from here on.
  sys_common::thread_info::set(guard, thread::Thread(Some(String::from("main"))));
  // A panic that leaves main is caught here; the status is then 101. The payload
  // lives until after the cleanup, so whatever its destructor does happens last.
  Result<i32, BoxAny> status = panicking::try_([&main] { return main.call(main.object); });
  cleanup();
  return status.is_ok() ? isize(status.value()) : isize(101);
}

namespace {
constinit sync::Once CLEANUP;
// Set while this thread runs the cleanup: an at-exit callable that calls
// `process::exit` comes back here, and waiting for the cleanup it is part of would
// never end. It returns at once instead and the process exits.
constinit thread_local bool RUNNING_HERE = false;
}  // namespace

void cleanup() {
  if (RUNNING_HERE) return;
  CLEANUP.call_once([] {
    RUNNING_HERE = true;
    sys::unix_::args::cleanup();
    sys::unix_::stack_overflow::imp::cleanup();
    sys_common::at_exit_imp::cleanup();
    RUNNING_HERE = false;
  });
}

}  // namespace zorv::rt
