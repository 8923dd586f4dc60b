#include "zorv/std/thread/local.hpp"

#include "zorv/core/result.hpp"

namespace zorv::thread::local::internal {

void panic_access_error() {
  zorv::Result<Unit, AccessError> r = Err(AccessError{});
  (void)std::move(r).expect("cannot access a Thread Local Storage value during or after destruction");
  __builtin_unreachable();
}

}  // namespace zorv::thread::local::internal
