// Prints what the thread machinery reports about the process: the main thread's
// handle, a spawned thread's view of itself, and the default stack size.
#include <sys/prctl.h>

#include "zorv/prelude.hpp"
#include "zorv/std/sys_common/thread.hpp"
#include "zorv/std/thread.hpp"

void run() {
  zorv::thread::Thread me = zorv::thread::current();
  zorv::println("main: {:?} id {}", me.name(), me.id().as_u64());
  auto child = zorv::thread::spawn([] {
    zorv::thread::Thread t = zorv::thread::current();
    return zorv::format("{:?} id {}", t.name(), t.id().as_u64());
  });
  zorv::String seen = std::move(child).join();
  zorv::println("spawned: {}", seen.as_str());
  zorv::println("min_stack: {}", zorv::sys_common::thread::min_stack());
}
ZORV_MAIN(run)
