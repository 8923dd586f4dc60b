// Barrier: one leader per round, reusable, and no blocking for zero or one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/std/sync/barrier.hpp"

using zorv::sync::Barrier;
using zorv_test::debug;

// Each thread adds to arrived before it waits, so a thread coming out of round r must see at least
// (r + 1) * N arrivals. The check is a lower bound because released threads may already have
// entered the next round: with N = 3, a thread leaving round 0 can read 3, 4 or 5.
TEST(Barrier, OneLeaderPerRoundAndReusable) {
  constexpr int N = 3, ROUNDS = 50;
  Barrier b(N);
  std::atomic<int> leaders{0}, arrived{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < N; ++t)
    ts.emplace_back([&] {
      for (int r = 0; r < ROUNDS; ++r) {
        arrived.fetch_add(1);
        if (b.wait().is_leader()) leaders.fetch_add(1);
        // Nobody leaves a round before all have arrived in it.
        EXPECT_GE(arrived.load(), (r + 1) * N);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(leaders.load(), ROUNDS);
  EXPECT_EQ(debug(b), "Barrier { .. }");
  EXPECT_EQ(debug(zorv::sync::BarrierWaitResult(true)), "BarrierWaitResult { is_leader: true }");
}

TEST(Barrier, FirstTwoBlockUntilTheThird) {
  Barrier b(3);
  std::atomic<int> done{0};
  std::atomic<int> leader_count{0};
  std::thread t1([&] { leader_count += b.wait().is_leader(); done++; });
  std::thread t2([&] { leader_count += b.wait().is_leader(); done++; });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Holds however slowly t1 and t2 start, since the third wait comes only below; the sleep just
  // gives a wrongly released thread time to show itself.
  EXPECT_EQ(done.load(), 0);
  // Any of the three threads may lead, so each adds its own 0 or 1 and only the sum is checked.
  leader_count += b.wait().is_leader();
  t1.join();
  t2.join();
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(leader_count.load(), 1);
}

TEST(Barrier, ZeroOrOneThreadNeverBlocks) {
  for (zorv::usize n : {0, 1}) {
    Barrier b(n);
    EXPECT_TRUE(b.wait().is_leader());
    EXPECT_TRUE(b.wait().is_leader());
  }
}
