#include "zorv/std/thread/local.hpp"

#include "zorv/core/result.hpp"

namespace zorv::thread::local::internal {

// The failure form of `Result::expect` on the `AccessError`.
void panic_access_error() {
  static constexpr AccessError ERROR{};
  result::unwrap_failed("cannot access a Thread Local Storage value during or after destruction", &ERROR,
                        fmt::debug_fn_of<AccessError>(), panic::Location::caller());
}

}  // namespace zorv::thread::local::internal
