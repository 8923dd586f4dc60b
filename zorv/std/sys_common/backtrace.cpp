#include "zorv/std/sys_common/backtrace.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" [[gnu::noinline]] void __zorv_begin_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call above from becoming a tail call that would drop this frame.
  asm volatile("" ::: "memory");
}

extern "C" [[gnu::noinline]] void __zorv_end_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  asm volatile("" ::: "memory");
}

namespace zorv::sys_common::backtrace {

namespace {
// The panic-backtrace setting: 0 not read yet, 1 runtime disabled, 2 short, 3 full.
std::atomic<usize> ENABLED{0};
constinit sys_common::mutex::StaticMutex LOCK;
}  // namespace

BacktraceStyle zorv_backtrace_env() {
  switch (ENABLED.load(std::memory_order_seq_cst)) {
    case 1:
      return BacktraceStyle::RuntimeDisabled;
    case 2:
      return BacktraceStyle::Short;
    case 3:
      return BacktraceStyle::Full;
    default:
      break;
  }
  // The environment is read without the environment lock: the library has no
  // setter of its own yet. (Once environment access exists, read through it.)
  const char* value = ::getenv("ZORV_BACKTRACE");
  usize cache;
  BacktraceStyle style;
  if (value == nullptr || std::strcmp(value, "0") == 0) {
    cache = 1;
    style = BacktraceStyle::RuntimeDisabled;
  } else if (std::strcmp(value, "full") == 0) {
    cache = 3;
    style = BacktraceStyle::Full;
  } else {
    cache = 2;
    style = BacktraceStyle::Short;
  }
  ENABLED.store(cache, std::memory_order_seq_cst);
  return style;
}

sys_common::mutex::StaticMutexGuard lock() { return LOCK.lock(); }

fmt::Result print(fmt::Write& /*w*/, backtrace_rs::PrintFmt /*format*/) {
  auto guard = lock();
  return Ok();
}

}  // namespace zorv::sys_common::backtrace
