#include "zorv/std/sys_common/mod.hpp"

#include <csignal>
#include <sys/mman.h>
#include <unistd.h>

#include "zorv/std/sync/once.hpp"
#include "zorv/std/sys/unix/args.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"

namespace zorv::sys::unix_::stack_overflow::imp {

void* MAIN_ALTSTACK = nullptr;

namespace {
// Switches the calling thread's alternate signal stack off and unmaps the main one
// together with its guard page below it.
void drop_main_altstack() {
  void* data = MAIN_ALTSTACK;
  if (data == nullptr) return;
  stack_t disable{};
  disable.ss_sp = nullptr;
  disable.ss_flags = SS_DISABLE;
  disable.ss_size = MAIN_ALTSTACK_SIZE;
  ::sigaltstack(&disable, nullptr);
  usize page = usize(::sysconf(_SC_PAGESIZE));
  ::munmap(static_cast<char*>(data) - page, page + MAIN_ALTSTACK_SIZE);
}
}  // namespace

}  // namespace zorv::sys::unix_::stack_overflow::imp

namespace zorv::sys_common {

namespace {
constinit sync::Once CLEANUP;
// Set while this thread runs the cleanup: an at-exit callable that calls
// `process::exit` comes back here, and waiting for the cleanup it is part of would
// never end. It returns at once instead and the process exits.
constinit thread_local bool RUNNING_HERE = false;
}  // namespace

void cleanup() {
  if (RUNNING_HERE) return;
  CLEANUP.call_once([] {
    RUNNING_HERE = true;
    sys::unix_::args::cleanup();
    sys::unix_::stack_overflow::imp::drop_main_altstack();
    at_exit_imp::cleanup();
    RUNNING_HERE = false;
  });
}

}  // namespace zorv::sys_common
