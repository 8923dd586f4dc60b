// Backtraces and stack overflows as a user sees them, by mode (first argument):
//   panic [root]     a panic three calls deep, the innermost call inlined (with
//                    "root": run from the directory that holds tests/)
//   capture          a forced capture printed in its short, full and Debug forms
//   status           the status of `Backtrace::capture()` (the environment decides)
//   overflow         infinite recursion on the main thread
//   overflow-named   ... on a thread named "deep"
//   overflow-unnamed ... on an unnamed thread
//   null             a write through a null pointer
//   altstack         the alternate signal stacks of the main and a spawned thread
// With BT_OWN_HANDLER=1 in the environment the program installs its own SIGSEGV and
// SIGBUS handler before start-up; it prints "own handler" and exits with 42.
//
// Built as several programs: with debugging information (prog_backtrace), without
// (prog_backtrace_nodebug), and copies whose debugging sections are compressed.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/backtrace.hpp"
#include "zorv/std/thread/thread.hpp"

namespace {

void own_handler(int) {
  static const char msg[] = "own handler\n";
  (void)!write(2, msg, sizeof msg - 1);
  _exit(42);
}

[[gnu::constructor]] void install_own_handler() {
  const char* v = getenv("BT_OWN_HANDLER");
  if (v == nullptr || strcmp(v, "1") != 0) return;
  struct sigaction sa {};
  sa.sa_handler = &own_handler;
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);
}

volatile zorv::u64 STOP_AT = ~zorv::u64(0);

[[gnu::noinline]] zorv::u64 recurse(zorv::u64 n) {
  volatile char pad[256];
  pad[0] = char(n);
  if (n == STOP_AT) return 0;
  zorv::u64 r = recurse(n + 1) + zorv::u64(pad[0]);
  asm volatile("" ::: "memory");
  return r;
}

// Whether the calling thread has an alternate signal stack, and where.
void print_altstack(const char* who) {
  stack_t ss{};
  sigaltstack(nullptr, &ss);
  bool on = (ss.ss_flags & SS_DISABLE) == 0;
  zorv::println("{}: altstack {} size {}", who, on ? "on" : "off", on ? ss.ss_size : 0);
}

// Whether [addr, addr + 1) is mapped.
bool mapped(const void* addr) {
  long page = sysconf(_SC_PAGESIZE);
  void* base = reinterpret_cast<void*>(reinterpret_cast<zorv::usize>(addr) & ~zorv::usize(page - 1));
  unsigned char v;
  return mincore(base, zorv::usize(page), &v) == 0;
}

void* MAIN_ALTSTACK_SEEN = nullptr;

void check_main_altstack_gone() {
  // Runs after the runtime's shutdown cleanup.
  stack_t ss{};
  sigaltstack(nullptr, &ss);
  std::printf("after cleanup: altstack %s, mapped %s\n", (ss.ss_flags & SS_DISABLE) ? "off" : "on",
              mapped(MAIN_ALTSTACK_SEEN) ? "yes" : "no");
  std::fflush(stdout);
}

}  // namespace

namespace bt_test {

[[gnu::always_inline]] inline void inlined_helper(int depth) {
  if (depth > 0) ZORV_PANIC("boom at depth {}", depth);
}

[[gnu::noinline]] void middle(int depth) {
  inlined_helper(depth);
  asm volatile("" ::: "memory");
}

[[gnu::noinline]] void outer(int depth) {
  middle(depth + 1);
  asm volatile("" ::: "memory");
}

[[gnu::always_inline]] inline zorv::backtrace::Backtrace capture_inlined() {
  return zorv::backtrace::Backtrace::force_capture();
}

[[gnu::noinline]] zorv::backtrace::Backtrace capture_here() {
  zorv::backtrace::Backtrace bt = capture_inlined();
  asm volatile("" ::: "memory");
  return bt;
}

}  // namespace bt_test

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> mode_arg = args.next();
  zorv::Str mode = mode_arg ? mode_arg->as_str() : zorv::Str("");

  if (mode == "panic") {
    // "panic root": from the directory above tests/, where the sources are.
    if (zorv::Option<zorv::String> where = args.next(); where && *where == "root") {
      std::string dir = __FILE__;
      for (int i = 0; i < 3; ++i) dir = dir.substr(0, dir.rfind('/'));
      if (chdir(dir.c_str()) != 0) return 2;
    }
    bt_test::outer(1);
  } else if (mode == "capture") {
    zorv::backtrace::Backtrace bt = bt_test::capture_here();
    zorv::println("status: {:?}", bt.status());
    zorv::println("short:\n{}", bt);
    zorv::println("full:\n{:#}", bt);
    zorv::println("debug: {:?}", bt);
  } else if (mode == "status") {
    zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::capture();
    zorv::println("{:?}", bt.status());
    if (bt.status() == zorv::backtrace::BacktraceStatus::Disabled) zorv::println("{} / {:?}", bt, bt);
  } else if (mode == "overflow") {
    zorv::println("{}", recurse(0));
  } else if (mode == "overflow-named" || mode == "overflow-unnamed") {
    zorv::thread::Builder builder;
    if (mode == "overflow-named") builder.name(zorv::String::from("deep"));
    auto t = std::move(builder).spawn([] { return recurse(0); });
    zorv::println("{}", std::move(t).unwrap().join().unwrap());
  } else if (mode == "null") {
    volatile int* p = nullptr;
    *p = 1;
  } else if (mode == "altstack") {
    print_altstack("main");
    stack_t ss{};
    sigaltstack(nullptr, &ss);
    MAIN_ALTSTACK_SEEN = ss.ss_sp;
    void* seen = nullptr;
    auto t = zorv::thread::spawn([&seen] {
      print_altstack("spawned");
      stack_t s{};
      sigaltstack(nullptr, &s);
      seen = s.ss_sp;
    });
    (void)std::move(t).join();
    // The spawned thread's stack is gone with the thread.
    zorv::println("spawned altstack mapped after join: {}", mapped(seen));
    std::atexit(&check_main_altstack_gone);
  }
  return 0;
}
ZORV_MAIN(run)
