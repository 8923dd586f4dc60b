// Threads, parking, one-time initialisation and the clock against the C++ peers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "zorv/std/sync/once.hpp"
#include "zorv/std/thread/thread.hpp"
#include "zorv/std/time.hpp"

#include "benches/std_peers.hpp"

namespace {

// ---- spawn and join an empty thread -------------------------------------------

void BM_spawn_join_zorv(benchmark::State& state) {
  for (auto _ : state) std::move(zorv::thread::spawn([] {})).join().unwrap();
}
void BM_spawn_join_std(benchmark::State& state) {
  for (auto _ : state) std::thread([] {}).join();
}
BENCHMARK(BM_spawn_join_zorv)->UseRealTime();
BENCHMARK(BM_spawn_join_std)->UseRealTime();

// ---- park/unpark ping-pong against a condition-variable ping-pong -------------
// One iteration is a round trip: hand the turn over, wait until it comes back.

void BM_park_pingpong_zorv(benchmark::State& state) {
  std::atomic<int> owner{0};  // 0: this thread, 1: the partner, 2: stop
  zorv::thread::Thread me = zorv::thread::current();
  auto partner = zorv::thread::spawn([&] {
    for (;;) {
      int o;
      while ((o = owner.load(std::memory_order_acquire)) == 0) zorv::thread::park();
      if (o == 2) return;
      owner.store(0, std::memory_order_release);
      me.unpark();
    }
  });
  const zorv::thread::Thread& other = partner.thread();
  for (auto _ : state) {
    owner.store(1, std::memory_order_release);
    other.unpark();
    while (owner.load(std::memory_order_acquire) != 0) zorv::thread::park();
  }
  owner.store(2, std::memory_order_release);
  other.unpark();
  std::move(partner).join().unwrap();
}
BENCHMARK(BM_park_pingpong_zorv)->UseRealTime();
BENCHMARK(BM_condvar_pingpong_std)->UseRealTime();

// ---- a completed one-time initialisation --------------------------------------

void BM_call_once_done_zorv(benchmark::State& state) {
  static constinit zorv::sync::Once once;
  int runs = 0;
  for (auto _ : state) {
    once.call_once([&] { ++runs; });
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(runs);
}
void BM_call_once_done_std(benchmark::State& state) {
  static std::once_flag once;
  int runs = 0;
  for (auto _ : state) {
    std::call_once(once, [&] { ++runs; });
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_call_once_done_zorv);
BENCHMARK(BM_call_once_done_std);

// ---- reading the monotonic clock ------------------------------------------------

void BM_instant_now_zorv(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zorv::time::Instant::now());
}
void BM_clock_gettime(benchmark::State& state) {
  for (auto _ : state) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    benchmark::DoNotOptimize(ts);
  }
}
BENCHMARK(BM_instant_now_zorv);
BENCHMARK(BM_clock_gettime);

}  // namespace

BENCHMARK_MAIN();
