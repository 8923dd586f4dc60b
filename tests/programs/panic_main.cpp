// Panics on the main thread, or (with the argument "thread") on a thread the
// runtime did not start.
#include <string>
#include <thread>

#include "zorv/prelude.hpp"

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> mode = args.next();
  if (mode && *mode == "thread") {
    std::thread t([] { ZORV_PANIC("boom in {}", "a thread"); });
    t.join();
  }
  ZORV_PANIC("boom {}", 7);
}
ZORV_MAIN(run)
