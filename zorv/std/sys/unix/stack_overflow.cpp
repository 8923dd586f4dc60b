#include "zorv/std/sys/unix/stack_overflow.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zorv/core/panic/panic.hpp"

namespace zorv::sys::unix_::thread::guard {

std::atomic<usize> PAGE_SIZE{0};

namespace internal {
// The calling thread's guard range as the fault handler sees it: a plain per-thread
// copy, because the handler may neither allocate nor borrow the thread-information
// record. Empty (0, 0) until `init` or `current` records the range.
constinit thread_local GuardRange CURRENT{0, 0};
}  // namespace internal

Option<GuardRange> init() {
  usize page_size = usize(::sysconf(_SC_PAGESIZE));
  PAGE_SIZE.store(page_size, std::memory_order_seq_cst);
  ZORV_ASSERT(page_size != 0);

  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  void* stackaddr = nullptr;
  usize size = 0;
  ZORV_ASSERT_EQ(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
  ZORV_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);

  // The lowest usable address, rounded up to a page boundary. The kernel's own
  // stack-growth limit produces the fault in the page below it.
  usize lowest = reinterpret_cast<usize>(stackaddr);
  usize rem = lowest % page_size;
  if (rem != 0) lowest += page_size - rem;
  GuardRange range{lowest - page_size, lowest};
  internal::CURRENT = range;
  return Some(range);
}

Option<GuardRange> current() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  usize guardsize = 0;
  ZORV_ASSERT_EQ(::pthread_attr_getguardsize(&attr, &guardsize), 0);
  if (guardsize == 0) ZORV_PANIC("there is no guard page");
  void* stackaddr = nullptr;
  usize size = 0;
  ZORV_ASSERT_EQ(::pthread_attr_getstack(&attr, &stackaddr, &size), 0);
  // The thread library may put its guard area inside the reported stack or just
  // below it: one guard size on either side of the lowest address covers both.
  usize lowest = reinterpret_cast<usize>(stackaddr);
  GuardRange range{lowest - guardsize, lowest + guardsize};
  ZORV_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
  internal::CURRENT = range;
  return Some(range);
}

}  // namespace zorv::sys::unix_::thread::guard

namespace zorv::sys::unix_::stack_overflow::imp {

bool NEED_ALTSTACK = false;
void* MAIN_ALTSTACK = nullptr;

namespace {

std::atomic<ReportFn> REPORT{nullptr};

usize page_size() { return usize(::sysconf(_SC_PAGESIZE)); }

void signal_handler(int signum, siginfo_t* info, void* /*context*/) {
  thread::guard::GuardRange guard = thread::guard::internal::CURRENT;
  usize addr = reinterpret_cast<usize>(info->si_addr);
  if (guard.start <= addr && addr < guard.end) {
    if (ReportFn report = REPORT.load(std::memory_order_relaxed)) report();
    // "fatal runtime error: stack overflow" and abort(); written straight to
    // descriptor 2 because nothing else can be trusted on a thread without stack.
    static constexpr char MESSAGE[] = "fatal runtime error: stack overflow\n";
    (void)!::write(2, MESSAGE, sizeof MESSAGE - 1);
    std::abort();
  }
  // Not an overflow: with the default disposition back, the faulting instruction
  // runs again and the process dies of the signal in the ordinary way.
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  ::sigaction(signum, &action, nullptr);
}

void* get_stack() {
  usize page = page_size();
  usize size = altstack_size();
  void* mapping = ::mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) ZORV_PANIC("failed to allocate an alternative stack");
  // The first page guards the handler's own stack.
  if (::mprotect(mapping, page, PROT_NONE) != 0) ZORV_PANIC("failed to set up alternative stack guard page");
  void* data = static_cast<char*>(mapping) + page;
  stack_t stack{};
  stack.ss_sp = data;
  stack.ss_flags = 0;
  stack.ss_size = size;
  ::sigaltstack(&stack, nullptr);
  return data;
}

void drop_handler(void* data) {
  if (data == nullptr) return;
  usize size = altstack_size();
  stack_t disable{};
  disable.ss_sp = nullptr;
  disable.ss_flags = SS_DISABLE;
  disable.ss_size = size;
  ::sigaltstack(&disable, nullptr);
  usize page = page_size();
  ::munmap(static_cast<char*>(data) - page, page + size);
}

}  // namespace

usize altstack_size() {
  static constexpr usize SIGSTKSZ_MIN = 8192;
  // Processors with large vector state need more than 8192 bytes for the signal
  // frame alone; the kernel tells the minimum.
  usize frame = usize(::getauxval(AT_MINSIGSTKSZ));
  usize wanted = frame + 4096;
  return wanted > SIGSTKSZ_MIN ? wanted : SIGSTKSZ_MIN;
}

void init(ReportFn report) {
  REPORT.store(report, std::memory_order_relaxed);
  for (int signum : {SIGSEGV, SIGBUS}) {
    struct sigaction old{};
    ::sigaction(signum, nullptr, &old);
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) {
      struct sigaction action{};
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      action.sa_sigaction = &signal_handler;
      ::sigaction(signum, &action, nullptr);
      NEED_ALTSTACK = true;
    }
  }
  // The main thread's stack lives until `cleanup`.
  MAIN_ALTSTACK = stack_overflow::Handler::new_().into_raw();
}

void cleanup() { drop_handler(MAIN_ALTSTACK); }

}  // namespace zorv::sys::unix_::stack_overflow::imp

namespace zorv::sys::unix_::stack_overflow {

Handler Handler::new_() {
  if (!imp::NEED_ALTSTACK) return null();
  stack_t old{};
  ::sigaltstack(nullptr, &old);
  // An alternate stack someone else set up stays, and is not ours to remove.
  if ((old.ss_flags & SS_DISABLE) == 0) return null();
  return Handler(imp::get_stack());
}

Handler::~Handler() { imp::drop_handler(data_); }

}  // namespace zorv::sys::unix_::stack_overflow
