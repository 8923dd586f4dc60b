#include "zorv/std/sys_common/thread.hpp"

#include <atomic>

#include "zorv/core/num/from_str.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/sys/unix/os.hpp"

namespace zorv::sys_common::thread {

namespace {
// The amount plus one; 0 until computed.
std::atomic<usize> MIN{0};
}  // namespace

usize min_stack() {
  if (usize cached = MIN.load(std::memory_order_relaxed); cached != 0) return cached - 1;
  usize amount = DEFAULT_MIN_STACK;
  // Read under the environment lock, like every environment access of the library.
  io::Result<Option<ffi::OsString>> value = sys::unix_::os::getenv(ffi::OsStr::from_str("ZORV_MIN_STACK"));
  if (value.is_ok() && value.value().is_some()) {
    if (Option<Str> text = value.value()->to_str())
      if (auto n = zorv::parse<usize>(*text); n.is_ok()) amount = n.unwrap();
  }
  // Concurrent first calls may each compute it; they store the same answer.
  MIN.store(amount + 1, std::memory_order_seq_cst);
  return amount;
}

}  // namespace zorv::sys_common::thread
