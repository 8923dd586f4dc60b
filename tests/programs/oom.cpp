// A failed allocation, by mode (first argument):
//   default   with the default hook
//   hook      with a hook of the program's own, which returns
// Either way an at-exit callable is queued that must not run.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/alloc.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"

namespace {
struct alignas(32) Wide {
  char bytes[32];
};

void hook(zorv::alloc::Layout layout) {
  static int calls = 0;
  char line[128];
  int n = std::snprintf(line, sizeof line, "hook call %d: size %zu align %zu\n", ++calls, layout.size(), layout.align());
  (void)!write(2, line, size_t(n));
}
}  // namespace

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  std::string mode(args.next().unwrap().as_str());
  (void)zorv::sys_common::at_exit([] { zorv::println("at-exit ran"); });
  if (mode == "hook") {
    zorv::alloc::set_alloc_error_hook(hook);
    zorv::Vec<Wide> v = zorv::Vec<Wide>::with_capacity(zorv::usize(1) << 56);
    zorv::println("allocated {}", v.capacity());
  } else {
    zorv::Vec<zorv::u8> v = zorv::Vec<zorv::u8>::with_capacity(zorv::usize(1) << 62);
    zorv::println("allocated {}", v.capacity());
  }
  return 0;
}
ZORV_MAIN(run)
