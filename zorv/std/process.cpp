#include "zorv/std/process.hpp"

#include <cstdlib>

#include "zorv/std/sys/unix/init.hpp"
#include "zorv/std/rt.hpp"

namespace zorv::process {

void exit(i32 code) {
  rt::cleanup();
  std::exit(code);
}

void abort() { sys::unix_::abort_internal(); }

}  // namespace zorv::process
