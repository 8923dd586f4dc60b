#include "zorv/std/sync/once.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"

TEST(Once, RunsOnceAndLaterCallsReturnAtOnce) {
  zorv::sync::Once once;
  int runs = 0;
  EXPECT_FALSE(once.is_completed());
  once.call_once([&] { ++runs; });
  once.call_once([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(once.is_completed());
  EXPECT_EQ(std::string_view(zorv::format("{:?}", once)), "Once { .. }");
}

TEST(Once, ConcurrentCallersWaitForTheRunAndSeeItsEffects) {
  for (int round = 0; round < 20; ++round) {
    zorv::sync::Once once;
    std::atomic<int> runs{0};
    int value = 0;  // written by the run without atomics: waiters must see it
    std::atomic<bool> go{false};
    std::vector<int> seen(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        once.call_once([&] {
          ++runs;
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          value = 42;
        });
        seen[size_t(t)] = value;
      });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(runs.load(), 1);
    for (int v : seen) EXPECT_EQ(v, 42);
  }
}
