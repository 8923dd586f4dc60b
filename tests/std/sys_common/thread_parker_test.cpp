// The thread parker: the token, timeouts, and the writes a wake-up publishes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zorv/std/sys_common/thread_parker.hpp"
#include "zorv/std/thread/thread.hpp"

using zorv::time::Duration;
using Parker = zorv::sys_common::thread_parker::Parker;

TEST(Parker, TokenIsConsumedOnceAndDoesNotAccumulate) {
  Parker p;
  p.unpark();
  p.unpark();
  EXPECT_EQ(p.state(), Parker::NOTIFIED);
  p.park();  // consumes the one token at once
  EXPECT_EQ(p.state(), Parker::EMPTY);
  // No token left: a bounded park must wait out its time.
  auto start = std::chrono::steady_clock::now();
  p.park_timeout(Duration::from_millis(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(p.state(), Parker::EMPTY);
}

TEST(Parker, ZeroTimeoutReturnsPromptlyAndLeavesEmpty) {
  Parker p;
  auto start = std::chrono::steady_clock::now();
  p.park_timeout(Duration::from_secs(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(p.state(), Parker::EMPTY);
}

TEST(Parker, UnboundedTimeoutStillWakesOnUnpark) {
  Parker p;
  std::thread t([&] { p.park_timeout(Duration::MAX); });
  while (p.state() != Parker::PARKED) std::this_thread::yield();
  p.unpark();
  t.join();
  EXPECT_EQ(p.state(), Parker::EMPTY);
}

// Each side parks until the other hands it the turn, with nothing but park and
// unpark between them: `park` returns only by consuming a token, and what the
// unparker wrote before unparking must be visible afterwards.
TEST(Parker, PingPongPublishesWrites) {
  constexpr int ROUNDS = 5000;
  auto main_thread = zorv::thread::current();
  int shared = 0;
  auto child = zorv::thread::spawn([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      zorv::thread::park();
      shared += 1;
      main_thread.unpark();
    }
  });
  for (int i = 0; i < ROUNDS; ++i) {
    shared += 1;
    child.thread().unpark();
    zorv::thread::park();
  }
  std::move(child).join().unwrap();
  EXPECT_EQ(shared, 2 * ROUNDS);
}
