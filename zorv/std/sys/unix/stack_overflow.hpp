// Stack guards and the stack-overflow report.
//
// A thread that runs off the end of its stack touches an inaccessible page and gets
// SIGSEGV (or SIGBUS). The runtime installs a handler for both signals, running on
// a small alternate signal stack of each thread, that tells an overflow (the fault
// lies in the thread's guard range) from any other fault: an overflow prints
// "\nthread '{name}' has overflowed its stack\n" and "fatal runtime error: stack
// overflow\n" and aborts (SIGABRT); any other fault puts the signal's default
// disposition back and returns, so the faulting instruction runs again and the
// process dies of the signal as it would have without the library.
//
// Start-up of the main thread (the runtime entry does this):
//
//   Option<GuardRange> guard = sys::unix_::thread::guard::init();
//   sys::unix_::stack_overflow::imp::init(&sys_common::util::report_overflow);
//
// and a spawned thread, first thing on its own stack:
//
//   sys::unix_::stack_overflow::Handler handler = Handler::new_();  // alternate stack
//   Option<GuardRange> guard = sys::unix_::thread::guard::current();
//
// A signal handler that someone else installed before start-up is left alone; then
// the library makes no alternate stacks either (unless it installed the other one).
#pragma once

#include <atomic>

#include "zorv/core/option.hpp"

namespace zorv::sys::unix_::thread::guard {

// An address range [start, end) whose faults count as stack overflow.
struct GuardRange {
  usize start;
  usize end;
  friend constexpr bool operator==(GuardRange, GuardRange) = default;
};

// The page size, set by `init`.
extern std::atomic<usize> PAGE_SIZE;

// Main thread: records the page size and returns the page just below the lowest
// address of the main stack (the kernel's own stack-growth limit faults there; no
// page is mapped or protected here). None when the thread library cannot say where
// the stack is. Panics with "assertion failed: page_size != 0" if the page size is 0.
ZORV_API Option<GuardRange> init();

// Spawned thread: one guard size on either side of the lowest address of the
// calling thread's stack (the thread library may put its guard area inside the
// reported stack or just below it). None when the thread library cannot say; panics
// with "there is no guard page" when it reports a guard size of 0.
ZORV_API Option<GuardRange> current();

}  // namespace zorv::sys::unix_::thread::guard

namespace zorv::sys::unix_::stack_overflow {

// A thread's alternate signal stack (its usable start), or none. Destroying a
// handler that holds a stack switches the calling thread's alternate stack off and
// unmaps it; it must be destroyed on the thread that made it.
class ZORV_API Handler {
 public:
  // Gives the calling thread an alternate signal stack, unless the library
  // installed no handler or the thread has one already (which is kept, and is not
  // ours to remove). Panics with "failed to allocate an alternative stack" or
  // "failed to set up alternative stack guard page" when the stack cannot be made.
  static Handler new_();
  // A handler holding nothing.
  static Handler null() { return Handler(nullptr); }

  Handler(Handler&& o) noexcept : data_(o.data_) { o.data_ = nullptr; }
  Handler& operator=(Handler&&) = delete;
  ~Handler();

  // The usable start of the alternate stack, or null.
  void* data() const { return data_; }
  // Gives the stack up without removing it.
  void* into_raw() && {
    void* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  explicit Handler(void* data) : data_(data) {}
  void* data_;
};

}  // namespace zorv::sys::unix_::stack_overflow

namespace zorv::sys::unix_::stack_overflow::imp {

// Prints the overflow line for the calling thread. It runs inside the signal
// handler, on the alternate stack: it may only write to descriptor 2.
using ReportFn = void (*)();

// Whether the library installed its handler for at least one of the two signals;
// alternate stacks are made only then. Written once, by `init`.
extern bool NEED_ALTSTACK;
// The main thread's alternate stack (usable start), or null. Written by `init`;
// `cleanup` unmaps the stack and leaves the pointer as it is.
extern void* MAIN_ALTSTACK;

// Main thread, at start-up, after `guard::init`: installs the handler for SIGSEGV
// and then SIGBUS where the disposition is still the default, and gives the main
// thread its alternate stack. `report` prints the overflow line.
ZORV_API void init(ReportFn report);

// Main thread, at shutdown: switches the main alternate stack off and unmaps it.
ZORV_API void cleanup();

// The usable size of an alternate signal stack: 8192 bytes, or more where the
// processor's signal frame needs more (the kernel's AT_MINSIGSTKSZ plus 4096 bytes
// for the handler itself).
usize altstack_size();

}  // namespace zorv::sys::unix_::stack_overflow::imp
