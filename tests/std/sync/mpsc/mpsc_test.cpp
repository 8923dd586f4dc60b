// What both kinds of channel share: order, disconnection in every order, every
// message destroyed exactly once, many producers, time-outs, iteration.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/std/sync/mpsc/tracked.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"

using namespace zorv::sync::mpsc;
using mpsc_test::Ledger;
using mpsc_test::Tracked;
using zorv::u64;
using zorv::time::Duration;
using zorv::time::Instant;

namespace {
template <class T>
std::string debug(const T& v) {
  return std::string(std::string_view(zorv::format("{:?}", v)));
}

// A tag type for the typed tests below: make<T>() builds the channel and ROOM tells a test how
// many messages it may send before anything receives. Tests that send and receive on one thread
// must respect ROOM, or the send blocks for good.
struct Unbounded {
  static constexpr int ROOM = 1 << 20;  // messages that fit without a receiver
  template <class T>
  static auto make() {
    return channel<T>();
  }
};
// The bound doubles as ROOM, so Bounded<0> has no room at all and a send there needs a receiver on
// another thread.
template <zorv::usize N>
struct Bounded {
  static constexpr int ROOM = int(N);
  template <class T>
  static auto make() {
    return sync_channel<T>(N);
  }
};
}  // namespace

// The fixture is empty; it exists so that each TYPED_TEST body runs once per type in Kinds,
// reached as TypeParam.
template <class K>
class Channels : public testing::Test {};
using Kinds = testing::Types<Unbounded, Bounded<0>, Bounded<1>, Bounded<8>>;
TYPED_TEST_SUITE(Channels, Kinds);

// The producer's lambda owns the only sender, so the channel disconnects when that thread is done
// with it.
TYPED_TEST(Channels, InOrderThenDisconnected) {
  auto [tx, rx] = TypeParam::template make<int>();
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 1000; ++i) tx.send(i).unwrap();
  });
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rx.recv().unwrap(), i);
  producer.join();
  EXPECT_TRUE(rx.recv().is_err());
  // The recv above returned an error only after the sender had gone, so this cannot still see
  // Empty.
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(10)).error(), RecvTimeoutError::Disconnected);
}

TYPED_TEST(Channels, EveryMessageDestroyedOnceInEveryOrder) {
  // All sends happen on this thread before any receive, so their number is capped by ROOM: 0, 1, 5
  // and 5 for the four kinds. With 0, the cases still check the disconnection results.
  const int queued = TypeParam::ROOM < 5 ? TypeParam::ROOM : 5;
  enum Order { SenderFirstThenDrain, SenderFirstNoDrain, ReceiverFirst, ClonesThenReceiver };
  for (Order order : {SenderFirstThenDrain, SenderFirstNoDrain, ReceiverFirst, ClonesThenReceiver}) {
    SCOPED_TRACE(order);
    Ledger ledger;
    int total = queued;
    {
      // The channel lives in an inner block so that both halves, and whatever is still queued, are
      // gone before the ledger is checked after it.
      auto [tx, rx] = TypeParam::template make<Tracked>();
      for (int i = 0; i < queued; ++i) tx.send(Tracked(i, &ledger)).unwrap();
      switch (order) {
        case SenderFirstThenDrain: {
          { auto gone = std::move(tx); }
          // The received message is a temporary destroyed at the end of the statement, which gives
          // it its one entry in the ledger.
          for (int i = 0; i < queued; ++i) EXPECT_EQ(rx.recv().unwrap().id(), i);
          EXPECT_TRUE(rx.recv().is_err());
          break;
        }
        case SenderFirstNoDrain: {
          { auto gone = std::move(tx); }
          EXPECT_EQ(ledger.count(0), 0);  // still queued for the receiver
          break;
        }
        case ReceiverFirst: {
          { auto gone = std::move(rx); }
          EXPECT_TRUE(ledger.each_once(queued));  // queued ones go with the receiver
          auto r = tx.send(Tracked(queued, &ledger));
          ASSERT_TRUE(r.is_err());
          EXPECT_EQ(ledger.count(queued), 0);  // handed back, not destroyed
          // Taking the message out as a temporary destroys it here. It has the id after the queued
          // ones, hence the larger total below.
          EXPECT_EQ(std::move(r.error()).into_inner().id(), queued);
          total = queued + 1;
          break;
        }
        case ClonesThenReceiver: {
          auto tx2 = tx.clone();
          // Copying a sender counts as another sender, just like clone(). Once tx and tx2 are
          // gone, tx3 alone keeps the channel connected.
          auto tx3 = tx2;
          { auto gone = std::move(tx); }
          { auto gone = std::move(tx2); }
          for (int i = 0; i < queued; ++i) EXPECT_EQ(rx.try_recv().unwrap().id(), i);
          EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);  // one sender is left
          { auto gone = std::move(tx3); }
          EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
          break;
        }
      }
    }
    EXPECT_TRUE(ledger.each_once(total));
  }
}

TYPED_TEST(Channels, ManyProducersLoseAndDuplicateNothing) {
  constexpr int PRODUCERS = 6;
  const u64 per = TypeParam::ROOM <= 1 ? 3000 : 30000;  // every send waits its turn
  auto [tx, rx] = TypeParam::template make<u64>();
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p)
    producers.emplace_back([p, n = per, tx = tx.clone()] {
      // The producer goes in the upper 32 bits and its running number in the lower 32: producer
      // 2's message 5 is 0x200000005. The receiver splits it the same way to check order per
      // producer, since the order between producers is not fixed.
      for (u64 i = 0; i < n; ++i) tx.send(u64(p) << 32 | i).unwrap();
    });
  { auto gone = std::move(tx); }
  std::vector<u64> next(PRODUCERS, 0);
  u64 received = 0;
  // The loop ends only when no sender is left, which is why this thread's own tx had to be given
  // up before it.
  for (u64 v : rx.iter()) {
    u64 p = v >> 32, i = v & 0xffffffffu;
    ASSERT_LT(p, u64(PRODUCERS));
    ASSERT_EQ(i, next[p]) << "producer " << p;  // one sender's messages stay in order
    ++next[p];
    ++received;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(received, per * PRODUCERS);
}

TYPED_TEST(Channels, ParkedReceiverWakesForASendOrTheLastSendersExit) {
  for (bool send : {true, false}) {
    auto [tx, rx] = TypeParam::template make<int>();
    // Timed from before the other thread starts: on a loaded machine it may have
    // slept and sent before this thread runs again.
    Instant start = Instant::now();
    // The lambda owns the only sender. With send false it just ends after the sleep, and losing
    // that sender is what must wake the receiver.
    std::thread other([send, tx = std::move(tx)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (send) tx.send(7).unwrap();
    });
    auto r = rx.recv();
    // The limit is 5 ms below the sleep, which leaves some slack in the timing.
    EXPECT_GE(start.elapsed(), Duration::from_millis(25));
    // A message gives ok and the sender's exit gives an error, so the result must match send.
    EXPECT_EQ(r.is_ok(), send);
    if (send) {
      EXPECT_EQ(r.value(), 7);
    }
    other.join();
  }
}

TYPED_TEST(Channels, RecvTimeout) {
  auto [tx, rx] = TypeParam::template make<int>();
  // Nothing comes: a time-out no sooner than asked.
  Instant start = Instant::now();
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(40)).error(), RecvTimeoutError::Timeout);
  EXPECT_GE(start.elapsed(), Duration::from_millis(40));
  // A zero limit on an empty but connected channel is a time-out, not a disconnection.
  EXPECT_EQ(rx.recv_timeout(Duration::ZERO).error(), RecvTimeoutError::Timeout);

  // A message that comes during the wait is received.
  std::thread late([&tx = tx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tx.send(1).unwrap();
  });
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(30)).unwrap(), 1);
  late.join();

  // A timeout beyond the clock's range waits without limit.
  std::thread later([&tx = tx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tx.send(2).unwrap();
  });
  EXPECT_EQ(rx.recv_timeout(Duration::MAX).unwrap(), 2);
  later.join();

  // The last sender leaving ends the wait early.
  std::thread leave([tx = std::move(tx)] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // Restarted here, because the earlier waits would otherwise count against the 10 s limit below.
  start = Instant::now();
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(30)).error(), RecvTimeoutError::Disconnected);
  // Well under the 30 s asked for, so the wait must have ended through the disconnection and not
  // by running out.
  EXPECT_LT(start.elapsed(), Duration::from_secs(10));
  leave.join();
}

TYPED_TEST(Channels, TimedOutReceiverStillGetsLaterMessages) {
  // Time-outs racing with sends: whatever was sent is received exactly once.
  auto [tx, rx] = TypeParam::template make<int>();
  constexpr int N = 300;
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < N; ++i) {
      // The pause, before messages 0, 7, 14 and so on, is three times the receiver's 100 µs limit,
      // so time-outs fall between and around sends.
      if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
      tx.send(i).unwrap();
    }
  });
  int expect = 0;
  // A time-out just tries again; only a disconnection ends the loop. A message lost or repeated by
  // a time-out would break the count in expect.
  for (;;) {
    auto r = rx.recv_timeout(Duration::from_micros(100));
    if (r.is_ok()) {
      ASSERT_EQ(r.value(), expect++);
    } else if (r.error() == RecvTimeoutError::Disconnected) {
      break;
    }
  }
  producer.join();
  EXPECT_EQ(expect, N);
}

TYPED_TEST(Channels, IterationAndTryIteration) {
  auto [tx, rx] = TypeParam::template make<int>();
  // tx is still alive, so an empty channel reports Empty and not Disconnected.
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
  int n = 0;
  for (int v : rx.try_iter()) n += v;  // nothing there: ends at once
  EXPECT_EQ(n, 0);
  // Three sends with no receiver running would block for bounds 0 and 1, so those kinds skip this
  // part.
  if (TypeParam::ROOM >= 3) {
    for (int i = 1; i <= 3; ++i) tx.send(i).unwrap();
    for (int v : rx.try_iter()) n += v;
    EXPECT_EQ(n, 6);
  }
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 100; ++i) tx.send(i).unwrap();
  });
  int sum = 0;
  // Unlike try_iter(), iter() waits for messages and stops at disconnection, so it collects all of
  // 0 to 99, which add up to 4950.
  for (int v : rx.iter()) sum += v;
  EXPECT_EQ(sum, 4950);
  producer.join();
  auto it = rx.iter();
  EXPECT_TRUE(it.next().is_none());
}

TYPED_TEST(Channels, MoveOnlyMessages) {
  auto [tx, rx] = TypeParam::template make<zorv::Box<zorv::String>>();
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 50; ++i) tx.send(zorv::Box<zorv::String>(zorv::format("m{}", i))).unwrap();
  });
  // The view points into the received Box, a temporary that lives until the comparison is done.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(std::string_view(*rx.recv().unwrap()), std::string("m") + std::to_string(i));
  producer.join();
}

TYPED_TEST(Channels, DebugForms) {
  auto [tx, rx] = TypeParam::template make<int>();
  EXPECT_EQ(debug(rx), "Receiver { .. }");
  // The body runs for both sender types, so either name is accepted.
  EXPECT_TRUE(debug(tx) == "Sender { .. }" || debug(tx) == "SyncSender { .. }");
}
