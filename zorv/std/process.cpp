#include "zorv/std/process.hpp"

#include <cstdlib>

#include "zorv/std/sys/unix/mod.hpp"
#include "zorv/std/sys_common/mod.hpp"

namespace zorv::process {

void exit(i32 code) {
  sys_common::cleanup();
  std::exit(code);
}

void abort() { sys::unix_::abort_internal(); }

}  // namespace zorv::process
