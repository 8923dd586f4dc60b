// Condvar (notification, predicates, monotonic time-outs, the same-mutex check,
// poisoning) and Barrier.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/std/sync/barrier.hpp"
#include "zorv/std/sync/condvar.hpp"

using zorv::sync::Barrier;
using zorv::sync::Condvar;
using zorv::sync::Mutex;
using zorv::time::Duration;

namespace {
template <class T>
std::string debug(const T& v) {
  return std::string(std::string_view(zorv::format("{:?}", v)));
}
double monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
}  // namespace

TEST(Condvar, WaitWhileSeesTheNotifiersChange) {
  Mutex<int> m(0);
  Condvar cv;
  std::thread producer([&] {
    for (int i = 1; i <= 5; ++i) {
      *m.lock().unwrap() = i;
      cv.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto g = cv.wait_while(m.lock().unwrap(), [](int& v) { return v < 5; }).unwrap();
  EXPECT_EQ(*g, 5);
  g = cv.wait_while(std::move(g), [](int&) { return false; }).unwrap();  // checked before waiting
  producer.join();
  EXPECT_EQ(debug(cv), "Condvar { .. }");
}

TEST(Condvar, TimeoutsMeasuredOnTheMonotonicClock) {
  Mutex<int> m(0);
  Condvar cv;
  struct Case {
    Duration dur;
    double min_ms, max_ms;
  } cases[] = {
      {Duration::ZERO, 0, 1000},
      {Duration::from_millis(60), 60, 5000},
      {Duration::new_(0, 1'500'000'000 / 20), 75, 5000},
  };
  auto g = m.lock().unwrap();
  for (const Case& c : cases) {
    double t0 = monotonic_ms();
    bool timed_out = false;
    // Spurious wake-ups are allowed; the deadline still holds for the whole wait.
    while (monotonic_ms() - t0 < c.min_ms || !timed_out) {
      auto [guard, res] = cv.wait_timeout(std::move(g), c.dur).unwrap();
      g = std::move(guard);
      timed_out = res.timed_out();
      if (timed_out) break;
    }
    double took = monotonic_ms() - t0;
    EXPECT_TRUE(timed_out);
    EXPECT_GE(took, c.min_ms);
    EXPECT_LT(took, c.max_ms);
  }
  EXPECT_EQ(debug(zorv::sync::WaitTimeoutResult(true)), "WaitTimeoutResult(true)");
}

// The largest duration saturates to the largest deadline instead of overflowing
// (which the C library would reject), and a notification still ends the wait.
TEST(Condvar, LargestTimeoutWaitsUntilNotified) {
  Mutex<bool> m(false);
  Condvar cv;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    *m.lock().unwrap() = true;
    cv.notify_one();
  });
  auto g = m.lock().unwrap();
  while (!*g) {
    auto [guard, res] = cv.wait_timeout(std::move(g), Duration::MAX).unwrap();
    g = std::move(guard);
    EXPECT_FALSE(res.timed_out());
  }
  t.join();
}

TEST(CondvarDeathTest, SecondMutexPanicsFirstKeepsWorking) {
  Mutex<int> a(0), b(0);
  Condvar cv;
  auto ga = cv.wait_timeout(a.lock().unwrap(), Duration::ZERO).unwrap().first;
  ga = cv.wait_timeout(std::move(ga), Duration::ZERO).unwrap().first;  // the same mutex always passes
  EXPECT_DEATH((void)cv.wait_timeout(b.lock().unwrap(), Duration::ZERO),
               "panicked at 'attempted to use a condition variable with two mutexes', "
               "zorv/std/sys_common/condvar/check:[0-9]+:[0-9]+");
}

// A wait that returns after another thread poisoned the mutex gets the error, with
// a working guard.
TEST(Condvar, WaitReportsPoisonWithTheGuard) {
  Mutex<int> m(0);
  Condvar cv;
  std::atomic<bool> waiting{false};
  std::thread t([&] {
    while (!waiting.load()) {
    }
    auto g = m.lock().unwrap();
    *g = 7;
    cv.notify_one();
    zorv::panicking::panic_count::increase();
    { auto dropped = std::move(g); }
    zorv::panicking::panic_count::decrease();
  });
  auto g = m.lock().unwrap();
  waiting = true;
  zorv::sync::LockResult<zorv::sync::MutexGuard<int>> r = cv.wait_while(std::move(g), [](int& v) { return v == 0; });
  t.join();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*std::move(r).unwrap_err().into_inner(), 7);
}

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
  EXPECT_EQ(done.load(), 0);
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
