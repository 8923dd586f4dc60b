// Locks, condition variables and per-thread values against the C++ standard
// library's std::mutex, std::condition_variable and thread_local.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "zorv/std/sync/condvar.hpp"
#include "zorv/std/sync/mutex.hpp"
#include "zorv/std/thread/local.hpp"

#include "benches/std_peers.hpp"

namespace {

// ---- uncontended lock + increment + unlock ----------------------------------

void BM_mutex_uncontended_zorv(benchmark::State& state) {
  zorv::sync::Mutex<zorv::u64> m(0);
  for (auto _ : state) {
    auto g = m.lock().unwrap();
    *g += 1;
    benchmark::DoNotOptimize(*g);
  }
}
// The value lives beside its mutex, as in any lock that protects shared data (a
// separate local would stay in a register, which no protected value can).
void BM_mutex_uncontended_std(benchmark::State& state) {
  struct {
    std::mutex m;
    zorv::u64 v = 0;
  } s;
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(s.m);
    s.v += 1;
    benchmark::DoNotOptimize(s.v);
  }
}
BENCHMARK(BM_mutex_uncontended_zorv);
BENCHMARK(BM_mutex_uncontended_std);

// ---- four threads on one lock -------------------------------------------------

// Each lock and its value sit on their own cache line, so neither side is timed with
// false sharing against the other's globals or a lock word split across lines.
struct alignas(64) SharedZorv {
  zorv::sync::Mutex<zorv::u64> m{0};
};
struct alignas(64) SharedStd {
  std::mutex m;
  zorv::u64 value = 0;
};
SharedZorv SHARED_ZORV;
SharedStd SHARED_STD;

void BM_mutex_contended_zorv(benchmark::State& state) {
  for (auto _ : state) {
    auto g = SHARED_ZORV.m.lock().unwrap();
    *g += 1;
  }
}
void BM_mutex_contended_std(benchmark::State& state) {
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(SHARED_STD.m);
    SHARED_STD.value += 1;
  }
}
BENCHMARK(BM_mutex_contended_zorv)->Threads(4)->UseRealTime();
BENCHMARK(BM_mutex_contended_std)->Threads(4)->UseRealTime();

// ---- condition-variable ping-pong between two threads -------------------------
// One iteration is a round trip: this thread hands the turn over and waits until
// the partner hands it back.

void BM_condvar_pingpong_zorv(benchmark::State& state) {
  struct Turn {
    int owner = 0;  // 0: this thread, 1: the partner, 2: stop
  };
  zorv::sync::Mutex<Turn> m(Turn{});
  zorv::sync::Condvar cv;
  std::thread partner([&] {
    auto g = m.lock().unwrap();
    for (;;) {
      g = cv.wait_while(std::move(g), [](Turn& t) { return t.owner == 0; }).unwrap();
      if (g->owner == 2) return;
      g->owner = 0;
      cv.notify_one();
    }
  });
  {
    auto g = m.lock().unwrap();
    for (auto _ : state) {
      g->owner = 1;
      cv.notify_one();
      g = cv.wait_while(std::move(g), [](Turn& t) { return t.owner == 1; }).unwrap();
    }
    g->owner = 2;
    cv.notify_one();
  }
  partner.join();
}
BENCHMARK(BM_condvar_pingpong_zorv)->UseRealTime();
BENCHMARK(BM_condvar_pingpong_std)->UseRealTime();

}  // namespace

// ---- reading an initialized per-thread value ----------------------------------

ZORV_THREAD_LOCAL(zorv::u64, KEY_VALUE, 1);
thread_local zorv::u64 PLAIN_VALUE = 1;

namespace {
void BM_tls_read_zorv(benchmark::State& state) {
  KEY_VALUE.with([](zorv::u64&) {});  // initialized before timing
  for (auto _ : state) {
    zorv::u64 v = KEY_VALUE.with([](zorv::u64& x) { return x; });
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
}
void BM_tls_read_thread_local(benchmark::State& state) {
  for (auto _ : state) {
    zorv::u64 v = PLAIN_VALUE;
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_tls_read_zorv);
BENCHMARK(BM_tls_read_thread_local);
}  // namespace

BENCHMARK_MAIN();
