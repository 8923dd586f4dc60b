// The cost of a catch point when nothing panics, and of a panic caught through a
// stack of frames, against a C++ throw/catch through the same frames.
//
//   catch_unwind around a callable that returns   vs   calling it directly
//   panic + catch_unwind through N frames (no-op hook)  vs  throw + catch through N frames
//   the same for a failed ZORV_ASSERT, which panics through the library's literal
//   entry point `panicking::panic`, as the library's own fixed-text panics do
#include <benchmark/benchmark.h>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/panic.hpp"

namespace {

[[gnu::noinline]] int work(int x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

void BM_DirectCall(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    x = work(x);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_DirectCall);

void BM_CatchUnwindNoPanic(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) {
    // x is captured by value: by reference, the compiler may drop the store of the
    // result below, and the loop would no longer carry x from one call to the next
    // as BM_DirectCall does.
    auto r = zorv::panic::catch_unwind([x] { return work(x); });
    x = r.value();
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_CatchUnwindNoPanic);

// A frame with a destructor, so that every level has a cleanup to run.
struct Frame {
  int* n;
  ~Frame() { ++*n; }
};

struct SmallError {
  int code;
};

// How the innermost frame panics.
enum class Raise { Panic, Assert };

template <Raise HOW>
[[gnu::noinline]] void panic_down(int depth, int* n) {
  Frame f{n};
  if (depth == 0) {
    if constexpr (HOW == Raise::Panic) ZORV_PANIC("boom");
    else ZORV_ASSERT(depth != 0);
  }
  panic_down<HOW>(depth - 1, n);
  benchmark::DoNotOptimize(n);
}

[[gnu::noinline]] void throw_down(int depth, int* n) {
  Frame f{n};
  if (depth == 0) throw SmallError{1};
  throw_down(depth - 1, n);
  benchmark::DoNotOptimize(n);
}

template <Raise HOW>
void BM_PanicAndCatch(benchmark::State& state) {
  zorv::panic::set_hook([](const zorv::panic::PanicInfo&) {});
  const int depth = int(state.range(0));
  int n = 0;
  for (auto _ : state) {
    auto r = zorv::panic::catch_unwind([&] { panic_down<HOW>(depth, &n); });
    benchmark::DoNotOptimize(r);
  }
  (void)zorv::panic::take_hook();
}
BENCHMARK(BM_PanicAndCatch<Raise::Panic>)->Name("BM_PanicAndCatch")->Arg(1)->Arg(10);
BENCHMARK(BM_PanicAndCatch<Raise::Assert>)->Name("BM_AssertAndCatch")->Arg(1)->Arg(10);

void BM_CppThrowAndCatch(benchmark::State& state) {
  const int depth = int(state.range(0));
  int n = 0;
  for (auto _ : state) {
    try {
      throw_down(depth, &n);
    } catch (const SmallError& e) {
      benchmark::DoNotOptimize(e.code);
    }
  }
}
BENCHMARK(BM_CppThrowAndCatch)->Arg(1)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
