// The unbounded channel's block list: crossing block boundaries, the receiver's
// clean-up of many blocks, and a long run with many producers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/std/sync/mpsc/tracked.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"

using namespace zorv::sync::mpsc;
using mpsc_test::Ledger;
using mpsc_test::Tracked;
using zorv::u64;

namespace {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif
}  // namespace

TEST(UnboundedChannel, BlockBoundariesInEveryPhase) {
  // Queue lengths around the 31-slot blocks, received in bursts of another length,
  // so the receiver leaves blocks at every offset.
  for (int burst : {1, 30, 31, 32, 62, 100}) {
    auto [tx, rx] = channel<int>();
    int sent = 0, got = 0;
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < burst; ++i) tx.send(sent++).unwrap();
      for (int i = 0; i < (burst + round) % 45 && got < sent; ++i) ASSERT_EQ(rx.try_recv().unwrap(), got++);
    }
    while (got < sent) ASSERT_EQ(rx.recv().unwrap(), got++);
    EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
  }
}

TEST(UnboundedChannel, ReceiverDropFreesManyBlocksOfMessages) {
  Ledger ledger;
  auto [tx, rx] = channel<Tracked>();
  constexpr int N = 31 * 7 + 5;
  for (int i = 0; i < N; ++i) tx.send(Tracked(i, &ledger)).unwrap();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(rx.recv().unwrap().id(), i);
  { auto gone = std::move(rx); }
  EXPECT_TRUE(ledger.each_once(N));
  EXPECT_TRUE(tx.send(Tracked(N, &ledger)).is_err());
  EXPECT_TRUE(ledger.each_once(N + 1));  // the message handed back, destroyed by the test
}

TEST(UnboundedChannel, ReceiverLeavingWhileProducersSend) {
  // Producers race the receiver's exit: whatever they sent is destroyed once, in the
  // receiver's clean-up or with the channel, and what failed came back.
  for (int round = 0; round < 20; ++round) {
    Ledger ledger;
    std::atomic<int> failed{0};
    constexpr int PRODUCERS = 4, PER = 500;
    {
      auto [tx, rx] = channel<Tracked>();
      std::vector<std::thread> producers;
      for (int p = 0; p < PRODUCERS; ++p)
        producers.emplace_back([&, p, tx = tx.clone()] {
          for (int i = 0; i < PER; ++i) {
            auto r = tx.send(Tracked(p * PER + i, &ledger));
            if (r.is_err()) ++failed;
          }
        });
      for (int i = 0; i < round * 10; ++i) (void)rx.recv();
      { auto gone = std::move(rx); }
      for (auto& t : producers) t.join();
    }
    EXPECT_TRUE(ledger.each_once(PRODUCERS * PER));
  }
}

TEST(UnboundedChannel, TenMillionSendsFromFourProducers) {
  constexpr int PRODUCERS = 4;
  const u64 total = SANITIZED ? 1'000'000 : 10'000'000;
  const u64 per = total / PRODUCERS;
  auto [tx, rx] = channel<u64>();
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p)
    producers.emplace_back([p, n = per, tx = tx.clone()] {
      for (u64 i = 0; i < n; ++i) tx.send(u64(p) << 40 | i).unwrap();
    });
  { auto gone = std::move(tx); }
  std::vector<u64> next(PRODUCERS, 0);
  u64 received = 0, bad = 0;
  for (;;) {
    auto r = rx.recv();
    if (r.is_err()) break;
    u64 p = r.value() >> 40, i = r.value() & ((u64(1) << 40) - 1);
    if (p >= PRODUCERS || i != next[p]) {
      ++bad;
      continue;
    }
    ++next[p];
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(received, per * PRODUCERS);
}
