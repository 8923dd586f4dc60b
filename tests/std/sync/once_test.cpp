/*
 * Drives zorv::sync::Once from one thread and from many, counting how often closures run and
 * checking what callers can read once their call returns. The threaded tests use atomic flags to
 * make calls overlap, then look at plain variables written inside the run. Further tests end a run
 * with an exception or through OnceState::poison and follow the object from poisoned back to
 * complete. An ordinary call on a poisoned object panics, which a death test checks, while
 * call_once_force runs its closure and is told of the poisoning.
 */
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
    // -1 marks a slot no thread has filled, so it cannot pass for the expected 42.
    std::vector<int> seen(8, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        once.call_once([&] {
          ++runs;
          // The write to value comes after the pause, so a caller that returned while the run was
          // still going would likely store 0 in its slot.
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

namespace {

using zorv::sync::Once;
using zorv::sync::OnceState;

struct InitFailed {};

// Makes `once` poisoned the way an unwinding panic does: the run does not return.
void poison_by_throwing(Once& once) {
  // The exception passes through call_once to its caller, where EXPECT_THROW catches it, so the
  // test can go on with the poisoned object.
  EXPECT_THROW(once.call_once([] { throw InitFailed{}; }), InitFailed);
}

}  // namespace

TEST(Once, ManyThreadsOnManyFreshObjectsRunEachExactlyOnce) {
  constexpr int kThreads = 64, kObjects = 1000;
  std::vector<Once> onces(kObjects);
  std::vector<int> runs(kObjects, 0);  // plain ints: the waiters' reads must be ordered after the write
  std::atomic<int> bad{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kObjects; ++i) {
        // 7 and 1000 share no factor, so each thread visits every object exactly once: thread 0
        // goes 0, 7, 14 and thread 1 goes 13, 20, 27.
        int k = (i * 7 + t * 13) % kObjects;  // threads meet on objects in different orders
        onces[size_t(k)].call_once([&] { ++runs[size_t(k)]; });
        if (runs[size_t(k)] != 1) ++bad;
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  for (int i = 0; i < kObjects; ++i) ASSERT_EQ(runs[size_t(i)], 1) << i;
}

TEST(Once, AllQueuedWaitersAreReleasedWhenTheRunEnds) {
  Once once;
  std::atomic<bool> running{false};
  std::atomic<int> released{0};
  std::thread runner([&] {
    once.call_once([&] {
      running = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the waiters queue
    });
  });
  while (!running.load()) std::this_thread::yield();
  std::vector<std::thread> waiters;
  for (int t = 0; t < 10; ++t)
    waiters.emplace_back([&] {
      once.call_once([] { ADD_FAILURE() << "a second run"; });
      EXPECT_TRUE(once.is_completed());
      ++released;
    });
  runner.join();
  for (auto& th : waiters) th.join();
  EXPECT_EQ(released.load(), 10);
}

TEST(Once, FailedRunPoisonsAndForceRecovers) {
  Once once;
  poison_by_throwing(once);
  EXPECT_FALSE(once.is_completed());
  // The statement dies in a child process, so in this process the object is still poisoned for the
  // forced calls below.
  EXPECT_DEATH(once.call_once([] {}), "panicked at 'Once instance has previously been poisoned', zorv/std/sync/once:");

  // Forced runs see the poisoning; a failed forced run poisons again.
  EXPECT_THROW(once.call_once_force([](const OnceState& s) {
    EXPECT_TRUE(s.poisoned());
    throw InitFailed{};
  }),
               InitFailed);
  int runs = 0;
  once.call_once_force([&](const OnceState& s) {
    EXPECT_TRUE(s.poisoned());
    ++runs;
  });
  EXPECT_TRUE(once.is_completed());
  // The forced run above returned normally and completed the object, so neither this closure nor
  // the next one runs and the count stays 1.
  once.call_once_force([&](const OnceState&) { ++runs; });
  once.call_once([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(Once, PoisonFromAForcedRunEndsItPoisonedWithoutFailing) {
  Once once;
  once.call_once_force([](const OnceState& s) {
    EXPECT_FALSE(s.poisoned());
    EXPECT_EQ(std::string_view(zorv::format("{:?}", s)), "OnceState { poisoned: false, set_state_on_drop_to: 3 }");
    // poison() changes only the state to be set when the run ends, shown as 3 before and 1 after.
    // The poisoned field stays false because it tells how this run found the object.
    s.poison();
    EXPECT_EQ(std::string_view(zorv::format("{:?}", s)), "OnceState { poisoned: false, set_state_on_drop_to: 1 }");
  });
  EXPECT_FALSE(once.is_completed());
  EXPECT_DEATH(once.call_once([] {}), "Once instance has previously been poisoned");
  bool saw_poison = false;
  once.call_once_force([&](const OnceState& s) { saw_poison = s.poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(once.is_completed());
}

TEST(Once, WaitersOfAFailedRunPanicOrRetry) {
  // Forced waiters of a failing run retry: exactly one of them runs again and sees
  // the poisoning, and every one returns with the object complete.
  Once once;
  std::atomic<bool> running{false};
  std::atomic<int> reruns{0}, poisoned_reruns{0};
  std::thread runner([&] {
    EXPECT_THROW(once.call_once([&] {
      running = true;
      // Gives the waiters time to queue behind the failing run. The counts below hold for a late
      // caller too: it finds the object either poisoned and reruns it, or already complete and
      // returns.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      throw InitFailed{};
    }),
                 InitFailed);
  });
  while (!running.load()) std::this_thread::yield();
  std::vector<std::thread> waiters;
  for (int t = 0; t < 8; ++t)
    waiters.emplace_back([&] {
      once.call_once_force([&](const OnceState& s) {
        ++reruns;
        if (s.poisoned()) ++poisoned_reruns;
      });
      EXPECT_TRUE(once.is_completed());
    });
  runner.join();
  for (auto& th : waiters) th.join();
  // The first forced rerun succeeds and completes the object, so the other seven waiters return
  // without running their closures.
  EXPECT_EQ(reruns.load(), 1);
  EXPECT_EQ(poisoned_reruns.load(), 1);

  // An ordinary waiter of a failing run panics with the poisoning message.
  EXPECT_DEATH(
      {
        Once o;
        std::atomic<bool> r{false};
        std::thread th([&] {
          // An exception leaving a thread function calls std::terminate, which would end the child
          // process without the expected message, so it is caught here.
          try {
            o.call_once([&] {
              r = true;
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
              throw InitFailed{};
            });
          } catch (InitFailed&) {
          }
        });
        while (!r.load()) std::this_thread::yield();
        o.call_once([] {});
        th.join();
      },
      "Once instance has previously been poisoned");
}
