#include "zorv/std/sys_common/thread.hpp"

#include <atomic>
#include <cstdlib>

#include "zorv/core/num/from_str.hpp"
#include "zorv/core/str/converts.hpp"

namespace zorv::sys_common::thread {

namespace {
// The amount plus one; 0 until computed.
std::atomic<usize> MIN{0};
}  // namespace

usize min_stack() {
  if (usize cached = MIN.load(std::memory_order_relaxed); cached != 0) return cached - 1;
  usize amount = DEFAULT_MIN_STACK;
  if (const char* value = ::getenv("ZORV_MIN_STACK")) {
    Slice<const u8> bytes(reinterpret_cast<const u8*>(value), __builtin_strlen(value));
    if (auto text = str::from_utf8(bytes); text.is_ok())
      if (auto n = zorv::parse<usize>(text.unwrap()); n.is_ok()) amount = n.unwrap();
  }
  // Concurrent first calls may each compute it; they store the same answer.
  MIN.store(amount + 1, std::memory_order_seq_cst);
  return amount;
}

}  // namespace zorv::sys_common::thread
