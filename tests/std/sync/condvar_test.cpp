// Condvar: notification, predicates, monotonic time-outs, the same-mutex check and
// poisoning.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/std/sync/condvar.hpp"

using zorv_test::debug;
using zorv_test::display;

using zorv::sync::Condvar;
using zorv::sync::Mutex;
using zorv::time::Duration;

namespace {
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

// The time limit holds for the whole wait, across wake-ups that leave the condition
// true; a condition that is false ends the wait without waiting.
TEST(Condvar, WaitTimeoutWhileLimitsTheWholeWait) {
  struct Case {
    const char* what;
    int target;        // the wait ends when the value reaches it
    int notifications; // how many values the notifier sets (every 5 ms, notifying all)
    Duration dur;
    bool timed_out;
    double min_ms, max_ms;
  } cases[] = {
      {"already false", 0, 0, Duration::from_secs(5), false, 0, 1000},
      {"nothing happens", 1, 0, Duration::from_millis(40), true, 40, 5000},
      {"reached after several wake-ups", 4, 4, Duration::from_secs(10), false, 15, 5000},
      // Wake-ups keep coming for 2 s: the 50 ms limit must not restart at each one.
      {"wake-ups never satisfy it", 1000, 400, Duration::from_millis(50), true, 50, 1500},
  };
  for (const Case& c : cases) {
    Mutex<int> m(0);
    Condvar cv;
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
      for (int i = 1; i <= c.notifications && !stop.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *m.lock().unwrap() = i;
        cv.notify_all();
      }
    });
    double t0 = monotonic_ms();
    auto [guard, res] = cv.wait_timeout_while(m.lock().unwrap(), c.dur, [&](int& v) { return v < c.target; }).unwrap();
    double took = monotonic_ms() - t0;
    EXPECT_EQ(res.timed_out(), c.timed_out) << c.what;
    if (!c.timed_out) EXPECT_GE(*guard, c.target) << c.what;
    else EXPECT_LT(*guard, c.target) << c.what;
    { auto released = std::move(guard); }
    stop = true;
    notifier.join();
    EXPECT_GE(took, c.min_ms) << c.what;
    EXPECT_LT(took, c.max_ms) << c.what;
  }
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

TEST(CondvarDeathTest, SecondMutexPanicsFirstKeepsWorking) {
  Mutex<int> a(0), b(0);
  Condvar cv;
  auto ga = cv.wait_timeout(a.lock().unwrap(), Duration::ZERO).unwrap().first;
  ga = cv.wait_timeout(std::move(ga), Duration::ZERO).unwrap().first;  // the same mutex always passes
  EXPECT_DEATH((void)cv.wait_timeout(b.lock().unwrap(), Duration::ZERO),
               "panicked at 'attempted to use a condition variable with two mutexes', "
               "zorv/std/sys_common/condvar/check:[0-9]+:[0-9]+");
}
