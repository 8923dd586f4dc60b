// Channels against the queues a C++ user would pick instead: moodycamel's
// BlockingConcurrentQueue, tbb::concurrent_bounded_queue, and a std::deque under a
// std::mutex and std::condition_variable; the rendezvous channel against a
// mutex-and-condvar hand-over.
//
// One iteration moves 10^7 u64 messages from the producers to one consumer that
// blocks when the queue is empty (time per iteration, real time).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#if __has_include(<concurrentqueue/blockingconcurrentqueue.h>)
#include <concurrentqueue/blockingconcurrentqueue.h>
#define HAVE_MOODYCAMEL 1
#endif
#if __has_include(<tbb/concurrent_queue.h>) && defined(ZORV_BENCH_HAVE_TBB)
#include <tbb/concurrent_queue.h>
#define HAVE_TBB 1
#endif

#include "benches/std_peers.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"

namespace {

using zorv::u64;
constexpr u64 MESSAGES = 10'000'000;

// Runs `producers` threads that each call produce(share) and joins them; the
// calling thread runs consume(MESSAGES) meanwhile.
template <class P, class C>
void run(benchmark::State& state, P&& produce, C&& consume) {
  int producers = int(state.range(0));
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) threads.emplace_back([&] { produce(MESSAGES / u64(producers)); });
    benchmark::DoNotOptimize(consume(MESSAGES / u64(producers) * u64(producers)));
    for (auto& t : threads) t.join();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MESSAGES));
}

void BM_unbounded_zorv(benchmark::State& state) {
  for (auto _ : state) {
    int producers = int(state.range(0));
    auto [tx, rx] = zorv::sync::mpsc::channel<u64>();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
      threads.emplace_back([n = MESSAGES / u64(producers), tx = tx.clone()] {
        for (u64 i = 0; i < n; ++i) (void)tx.send(i);
      });
    { auto gone = std::move(tx); }
    u64 sum = 0;
    for (u64 v : rx.iter()) sum += v;
    benchmark::DoNotOptimize(sum);
    for (auto& t : threads) t.join();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(MESSAGES));
}

#ifdef HAVE_MOODYCAMEL
void BM_unbounded_moodycamel(benchmark::State& state) {
  moodycamel::BlockingConcurrentQueue<u64> q;
  run(
      state,
      [&](u64 n) {
        for (u64 i = 0; i < n; ++i) q.enqueue(i);
      },
      [&](u64 n) {
        u64 sum = 0, v;
        for (u64 i = 0; i < n; ++i) {
          q.wait_dequeue(v);
          sum += v;
        }
        return sum;
      });
}
#endif

#ifdef HAVE_TBB
void BM_unbounded_tbb(benchmark::State& state) {
  tbb::concurrent_bounded_queue<u64> q;  // unbounded capacity by default
  run(
      state,
      [&](u64 n) {
        for (u64 i = 0; i < n; ++i) q.push(i);
      },
      [&](u64 n) {
        u64 sum = 0, v;
        for (u64 i = 0; i < n; ++i) {
          q.pop(v);
          sum += v;
        }
        return sum;
      });
}
#endif

// The queue a user writes by hand: a deque under a mutex, a condvar for "not empty".
void BM_unbounded_mutex_deque(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  std::deque<u64> q;
  run(
      state,
      [&](u64 n) {
        for (u64 i = 0; i < n; ++i) {
          {
            std::lock_guard<std::mutex> g(m);
            q.push_back(i);
          }
          cv.notify_one();
        }
      },
      [&](u64 n) {
        u64 sum = 0;
        for (u64 i = 0; i < n; ++i) {
          std::unique_lock<std::mutex> g(m);
          cv.wait(g, [&] { return !q.empty(); });
          sum += q.front();
          q.pop_front();
        }
        return sum;
      });
}

BENCHMARK(BM_unbounded_zorv)->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#ifdef HAVE_MOODYCAMEL
BENCHMARK(BM_unbounded_moodycamel)->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif
#ifdef HAVE_TBB
BENCHMARK(BM_unbounded_tbb)->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_unbounded_mutex_deque)->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- rendezvous ping-pong: one iteration is a round trip ------------------------

void BM_rendezvous_pingpong_zorv(benchmark::State& state) {
  auto [ping_tx, ping_rx] = zorv::sync::mpsc::sync_channel<u64>(0);
  auto [pong_tx, pong_rx] = zorv::sync::mpsc::sync_channel<u64>(0);
  std::thread partner([rx = std::move(ping_rx), tx = std::move(pong_tx)]() mutable {
    for (u64 v : rx.iter()) (void)tx.send(v + 1);
  });
  u64 v = 0;
  for (auto _ : state) {
    (void)ping_tx.send(v);
    v = pong_rx.recv().unwrap();
  }
  benchmark::DoNotOptimize(v);
  { auto gone = std::move(ping_tx); }
  partner.join();
}

// A rendezvous hand-over written with a mutex and a condvar: the sender waits until
// the receiver has taken the value.
class Handoff {
 public:
  void send(u64 v) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return !full_; });
    value_ = v;
    full_ = true;
    cv_.notify_all();
    cv_.wait(g, [&] { return !full_; });
  }
  u64 recv() {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [&] { return full_; });
    full_ = false;
    cv_.notify_all();
    return value_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  u64 value_ = 0;
  bool full_ = false;
};

void BM_rendezvous_pingpong_mutex_condvar(benchmark::State& state) {
  Handoff ping, pong;
  std::thread partner([&] {
    for (;;) {
      u64 v = ping.recv();
      if (v == ~u64(0)) return;
      pong.send(v + 1);
    }
  });
  u64 v = 0;
  for (auto _ : state) {
    ping.send(v);
    v = pong.recv();
  }
  benchmark::DoNotOptimize(v);
  ping.send(~u64(0));
  partner.join();
}

BENCHMARK(BM_rendezvous_pingpong_zorv)->UseRealTime();
BENCHMARK(BM_rendezvous_pingpong_mutex_condvar)->UseRealTime();
// The bare turn hand-over (no value, no rendezvous acknowledgement), for scale.
BENCHMARK(BM_condvar_pingpong_std)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
