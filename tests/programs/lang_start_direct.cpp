// Calls the runtime entry from its own C main, to see the value it returns, and
// then the shutdown cleanup a second time.
#include <cstdio>

#include "zorv/prelude.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"
#include "zorv/std/rt.hpp"

namespace {
int at_exit_runs = 0;
}

int main(int argc, char** argv) {
  zorv::rt::MainFn fn{[](const void*) -> zorv::i32 {
                        (void)zorv::sys_common::at_exit([] { ++at_exit_runs; });
                        return -5;
                      },
                      nullptr};
  zorv::isize status = zorv::rt::lang_start_internal(fn, argc, reinterpret_cast<const zorv::u8* const*>(argv));
  std::printf("lang_start_internal returned %td\n", status);
  zorv::rt::cleanup();
  std::printf("second cleanup returned; at-exit callable ran %d time(s)\n", at_exit_runs);
  bool refused = zorv::sys_common::at_exit([] { ++at_exit_runs; }).is_err();
  std::printf("push after cleanup refused: %s\n", refused ? "yes" : "no");
  return 0;
}
