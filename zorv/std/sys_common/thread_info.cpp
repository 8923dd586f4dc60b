#include "zorv/std/sys_common/thread_info.hpp"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace zorv::sys_common::thread_info {

namespace {
std::atomic<pid_t> MAIN_THREAD{0};
pid_t current_tid() { return pid_t(::syscall(SYS_gettid)); }
}  // namespace

Option<Str> current_thread_name() {
  pid_t main = MAIN_THREAD.load(std::memory_order_relaxed);
  if (main != 0 && main == current_tid()) return Some(Str("main"));
  return None;
}

void set_main_thread() { MAIN_THREAD.store(current_tid(), std::memory_order_relaxed); }

}  // namespace zorv::sys_common::thread_info
