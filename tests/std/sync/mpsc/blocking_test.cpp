// The blocking tokens: one wake-up per pair, signals before the wait, deadlines, and
// the machine-word form a channel stores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zorv/std/sync/mpsc/blocking.hpp"

using zorv::sync::mpsc::blocking::SignalToken;
using zorv::sync::mpsc::blocking::tokens;
using zorv::time::Duration;
using zorv::time::Instant;

TEST(Blocking, OnlyTheFirstSignalWakes) {
  auto [wait, signal] = tokens();
  SignalToken other = signal.clone();
  EXPECT_FALSE(wait.is_signalled());
  EXPECT_TRUE(signal.signal());
  EXPECT_FALSE(signal.signal());
  EXPECT_FALSE(other.signal());  // a clone shares the pair
  EXPECT_TRUE(wait.is_signalled());
  std::move(wait).wait();  // signalled before: returns at once
}

TEST(Blocking, DeadlineInThePastReturnsAtOnce) {
  for (bool signalled : {false, true}) {
    auto [wait, signal] = tokens();
    if (signalled) signal.signal();
    Instant start = Instant::now();
    bool woken = std::move(wait).wait_max_until(start);
    EXPECT_EQ(woken, signalled);
    EXPECT_LT(start.elapsed(), Duration::from_millis(500));
  }
}

TEST(Blocking, TimedWaitGivesUpAtTheDeadline) {
  auto [wait, signal] = tokens();
  Instant start = Instant::now();
  EXPECT_FALSE(std::move(wait).wait_max_until(start + Duration::from_millis(40)));
  EXPECT_GE(start.elapsed(), Duration::from_millis(40));
  EXPECT_TRUE(signal.signal());  // the first signal still counts, though nobody waits
}

TEST(Blocking, SignalFromAnotherThreadWakesTheWaiter) {
  for (bool timed : {false, true}) {
    auto [wait, signal] = tokens();
    std::atomic<bool> signalled{false};
    std::thread waker([&signalled, s = std::move(signal)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      signalled.store(true);
      EXPECT_TRUE(s.signal());
    });
    if (timed) {
      EXPECT_TRUE(std::move(wait).wait_max_until(Instant::now() + Duration::from_secs(30)));
    } else {
      std::move(wait).wait();
    }
    EXPECT_TRUE(signalled.load());  // not a spurious return
    waker.join();
  }
}

TEST(Blocking, MachineWordCarriesTheReference) {
  auto [wait, signal] = tokens();
  std::atomic<zorv::usize> slot{std::move(signal).into_raw()};
  EXPECT_NE(slot.load(), 0u);
  std::thread waker([&slot] { EXPECT_TRUE(SignalToken::from_raw(slot.exchange(0)).signal()); });
  std::move(wait).wait();
  waker.join();
}

TEST(Blocking, ManyPairsAcrossThreadsEachWakeOnce) {
  // Waiters park while wakers race two signals per pair: exactly one may win.
  constexpr int N = 200;
  std::atomic<int> wins{0};
  for (int i = 0; i < N; ++i) {
    auto [wait, signal] = tokens();
    SignalToken second = signal.clone();
    std::thread a([&wins, s = std::move(signal)] { wins += s.signal(); });
    std::thread b([&wins, s = std::move(second)] { wins += s.signal(); });
    std::move(wait).wait();
    a.join();
    b.join();
  }
  EXPECT_EQ(wins.load(), N);
}
