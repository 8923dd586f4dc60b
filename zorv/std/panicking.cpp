// The upper layer of panics: the handler every panic reaches.
//
// Unwinding is not built yet: the handler prints the report of the default hook and
// aborts the process.
#include <atomic>

#include "zorv/core/panic.hpp"
#include "zorv/core/panic/panic_info.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/std/process.hpp"
#include "zorv/std/sys_common/thread_info.hpp"
#include "zorv/std/sys_common/util.hpp"
#include "zorv/std/thread/local.hpp"

namespace zorv::panicking {
namespace {
// Whether the note about ZORV_BACKTRACE may still be printed.
std::atomic<bool> FIRST_PANIC{true};

void default_report(const panic::PanicInfo& info) {
  Str name = sys_common::thread_info::current_thread_name().unwrap_or("<unnamed>");
  static const fmt::Arguments NO_MESSAGE = fmt::Arguments::new_v1({}, {});
  const fmt::Arguments& msg = info.message() ? *info.message() : NO_MESSAGE;
  sys_common::util::dumb_print("thread '{}' panicked at '{}', {}\n", name, msg, *info.location());
  if (FIRST_PANIC.exchange(false, std::memory_order_seq_cst))
    sys_common::util::dumb_print("note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n");
}
}  // namespace
}  // namespace zorv::panicking

extern "C" void zorv_begin_unwind(const zorv::panic::PanicInfo* info) {
  zorv::panicking::default_report(*info);
  zorv::process::abort();
}

// ---- panic counts ------------------------------------------------------------
// Raised when a panic starts and lowered when a catch point takes it. Nothing moves
// them until panics unwind, except tests; `thread::panicking()` reads them.
namespace zorv::panicking::panic_count {

std::atomic<usize> GLOBAL_PANIC_COUNT{0};

namespace {
ZORV_THREAD_LOCAL(usize, LOCAL_PANIC_COUNT, 0);
}

usize increase() {
  GLOBAL_PANIC_COUNT.fetch_add(1, std::memory_order_relaxed);
  return LOCAL_PANIC_COUNT.with([](usize& c) { return ++c; });
}

void decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, std::memory_order_relaxed);
  LOCAL_PANIC_COUNT.with([](usize& c) { --c; });
}

usize get() {
  return LOCAL_PANIC_COUNT.with([](usize& c) { return c; });
}

bool is_zero_slow_path() { return get() == 0; }

}  // namespace zorv::panicking::panic_count
