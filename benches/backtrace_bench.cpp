// Backtraces: capturing a 20-frame stack against the unwinder walked directly and
// glibc's backtrace(); printing a capture the first time (objects parsed) and again
// (parsed objects cached); spawning a thread with its alternate signal stack against
// std::thread.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cmath>
#include <thread>

#include "zorv/prelude.hpp"
#include "zorv/std/backtrace.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/sys/unix/stack_overflow.hpp"
#include "zorv/std/sys_common/backtrace.hpp"
#include "zorv/std/thread/thread.hpp"

// The platform unwinder's walk, declared here: the library's own unwinder
// declarations (with its types) come with the prelude and clash with <unwind.h>.
extern "C" {
struct _Unwind_Context;
int _Unwind_Backtrace(int (*trace)(_Unwind_Context*, void*), void* arg);
unsigned long _Unwind_GetIP(_Unwind_Context* context);
}

namespace {

constexpr int FRAMES = 20;
constexpr int URC_NO_REASON = 0;
constexpr int URC_END_OF_STACK = 5;

// Calls `f` with `depth` more frames on the stack.
template <class F>
[[gnu::noinline]] void at_depth(int depth, F& f) {
  if (depth <= 1) {
    f();
  } else {
    at_depth(depth - 1, f);
  }
  asm volatile("" ::: "memory");
}

// The frames the walk sees below `at_depth` (the benchmark library's own).
int base_frames() {
  void* buf[256];
  return backtrace(buf, 256) - 1;
}

int depth_for_frames() {
  int depth = FRAMES - base_frames();
  return depth < 1 ? 1 : depth;
}

void BM_capture_zorv_force_capture(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    for (auto _ : state) {
      zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::force_capture();
      benchmark::DoNotOptimize(bt);
    }
  };
  at_depth(depth, f);
}

struct Collected {
  void* ips[256];
  int n;
};

int collect(_Unwind_Context* ctx, void* arg) {
  Collected* c = static_cast<Collected*>(arg);
  if (c->n == 256) return URC_END_OF_STACK;
  c->ips[c->n++] = reinterpret_cast<void*>(_Unwind_GetIP(ctx));
  return URC_NO_REASON;
}

void BM_capture_unwind_backtrace(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    for (auto _ : state) {
      Collected c;
      c.n = 0;
      _Unwind_Backtrace(&collect, &c);
      benchmark::DoNotOptimize(c.n);
    }
  };
  at_depth(depth, f);
}

void BM_capture_glibc_backtrace(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    for (auto _ : state) {
      void* buf[256];
      int n = backtrace(buf, 256);
      benchmark::DoNotOptimize(n);
    }
  };
  at_depth(depth, f);
}

// Resolves one address in each of four objects that are not on the benchmark's
// stack: the cache of parsed objects (four entries) then holds none of the stack's.
void evict_parsed_objects() {
  static void* const others[4] = {dlsym(RTLD_DEFAULT, "inflate"), dlsym(RTLD_DEFAULT, "elf_version"),
                                  dlsym(RTLD_DEFAULT, "dwarf_begin"), dlsym(RTLD_DEFAULT, "cos")};
  auto guard = zorv::sys_common::backtrace::lock();
  for (void* p : others)
    if (p != nullptr) zorv::backtrace_rs::resolve_unsynchronized(static_cast<char*>(p) + 1, [](const auto&) {});
}

void BM_print_first(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    for (auto _ : state) {
      state.PauseTiming();
      evict_parsed_objects();
      zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::force_capture();
      state.ResumeTiming();
      zorv::String s = zorv::format("{}", bt);
      benchmark::DoNotOptimize(s);
    }
  };
  at_depth(depth, f);
}

void BM_print_same_again(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    // The same capture printed again: its symbols were resolved by the first print.
    zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::force_capture();
    benchmark::DoNotOptimize(zorv::format("{}", bt));
    for (auto _ : state) {
      zorv::String s = zorv::format("{}", bt);
      benchmark::DoNotOptimize(s);
    }
  };
  at_depth(depth, f);
}

void BM_print_new_capture(benchmark::State& state) {
  int depth = depth_for_frames();
  auto f = [&] {
    // A new capture each time: resolved anew, from the parsed objects in the cache.
    for (auto _ : state) {
      state.PauseTiming();
      zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::force_capture();
      state.ResumeTiming();
      zorv::String s = zorv::format("{}", bt);
      benchmark::DoNotOptimize(s);
    }
  };
  at_depth(depth, f);
}

void BM_spawn_join_zorv_with_altstack(benchmark::State& state) {
  for (auto _ : state) std::move(zorv::thread::spawn([] {})).join().unwrap();
}
void BM_spawn_join_std_thread(benchmark::State& state) {
  for (auto _ : state) std::thread([] {}).join();
}

BENCHMARK(BM_capture_zorv_force_capture);
BENCHMARK(BM_capture_unwind_backtrace);
BENCHMARK(BM_capture_glibc_backtrace);
BENCHMARK(BM_print_first)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_same_again)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_new_capture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_spawn_join_zorv_with_altstack)->UseRealTime();
BENCHMARK(BM_spawn_join_std_thread)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the runtime entry does: the overflow handler, so that spawned threads get
  // their alternate signal stacks.
  (void)zorv::sys::unix_::thread::guard::init();
  zorv::sys::unix_::stack_overflow::imp::init(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
