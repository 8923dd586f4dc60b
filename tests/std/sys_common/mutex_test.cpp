// The static mutex: a constinit lock guarding a static.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zorv/std/sys_common/mutex.hpp"

TEST(StaticMutex, GuardsAStatic) {
  static constinit zorv::sys_common::mutex::StaticMutex LOCK;
  static long counter = 0;
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([] {
      for (int i = 0; i < 10000; ++i) {
        // The guard lives until the end of the loop body, so the separate read and write of
        // counter form one critical section. Without it increments could be lost.
        auto g = LOCK.lock();
        counter = counter + 1;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 40000);
}
