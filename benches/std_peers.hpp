// Peers shared by several benchmark programs: the C++ standard library's version of
// a pattern the library's own benchmarks time.
#pragma once

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// Two threads hand a turn back and forth through std::mutex and
// std::condition_variable: the peer of the condition-variable and parking ping-pongs.
inline void BM_condvar_pingpong_std(benchmark::State& state) {
  int owner = 0;
  std::mutex m;
  std::condition_variable cv;
  std::thread partner([&] {
    std::unique_lock<std::mutex> g(m);
    for (;;) {
      cv.wait(g, [&] { return owner != 0; });
      if (owner == 2) return;
      owner = 0;
      cv.notify_one();
    }
  });
  {
    std::unique_lock<std::mutex> g(m);
    for (auto _ : state) {
      owner = 1;
      cv.notify_one();
      cv.wait(g, [&] { return owner != 1; });
    }
    owner = 2;
    cv.notify_one();
  }
  partner.join();
}
