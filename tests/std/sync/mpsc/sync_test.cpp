// The bounded channel: the queue of blocked senders, room and fullness, rendezvous
// hand-over, and what happens to senders when the receiver leaves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/std/sync/mpsc/tracked.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"
#include "zorv/std/sync/mpsc/sync.hpp"

using namespace zorv::sync::mpsc;
using mpsc_test::Ledger;
using mpsc_test::Tracked;
using zorv::time::Duration;
using zorv::time::Instant;

namespace {
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

// enqueue() takes a pointer to a node owned by the caller and returns the token to wait on;
// dequeue() returns the matching signal token, or none when the queue is empty. The nodes must
// therefore stay alive while queued.
TEST(SyncQueue, OldestFirstAndEmpty) {
  sync::Queue q;
  EXPECT_TRUE(q.is_empty());
  EXPECT_TRUE(q.dequeue().is_none());
  sync::Node a, b, c;
  auto wa = q.enqueue(&a);
  auto wb = q.enqueue(&b);
  auto wc = q.enqueue(&c);
  // Each dequeued token wakes its own node's pair, in order A, B, C.
  for (auto* w : {&wa, &wb, &wc}) {
    auto t = q.dequeue();
    ASSERT_TRUE(t.is_some());
    EXPECT_FALSE(w->is_signalled());
    EXPECT_TRUE(t->signal());
    EXPECT_TRUE(w->is_signalled());
  }
  EXPECT_TRUE(q.dequeue().is_none());
  // dequeue() takes the token out and clears the link, which is what lets the same node be queued
  // again below.
  EXPECT_TRUE(a.token.is_none() && a.next == nullptr);
  // A node can go round again, as a sender woken without room does.
  auto again = q.enqueue(&a);
  EXPECT_TRUE(q.dequeue()->signal());
  // Already signalled, so this returns at once on the same thread.
  std::move(again).wait();
}

// Emptying the token of a queued node breaks the queue's rule that each queued node holds one. The
// statement runs in a child process, so the panic does not end the test program.
TEST(SyncQueueDeathTest, NodeWithoutTokenPanics) {
  EXPECT_DEATH(
      {
        sync::Queue q;
        sync::Node n;
        auto w = q.enqueue(&n);
        n.token.reset();
        (void)q.dequeue();
      },
      "called `Option::unwrap\\(\\)` on a `None` value");
}

TEST(SyncQueue, FailureDebug) {
  EXPECT_EQ(std::string_view(zorv::format("{:?} {:?}", sync::Failure::Empty, sync::Failure::Disconnected)),
            "Empty Disconnected");
}

TEST(BoundedChannel, FullUntilTheReceiverMakesRoom) {
  auto [tx, rx] = sync_channel<int>(2);
  EXPECT_TRUE(tx.try_send(1).is_ok());
  EXPECT_TRUE(tx.try_send(2).is_ok());
  // Both places are taken, so the third message is refused and comes back in the error. One
  // receive then frees a place for it.
  auto full = tx.try_send(3);
  ASSERT_TRUE(full.is_err());
  EXPECT_TRUE(full.error().is_full());
  EXPECT_EQ(std::move(full.error()).into_inner(), 3);
  EXPECT_EQ(rx.recv().unwrap(), 1);
  EXPECT_TRUE(tx.try_send(3).is_ok());
  EXPECT_EQ(rx.recv().unwrap(), 2);
  EXPECT_EQ(rx.recv().unwrap(), 3);
  { auto gone = std::move(rx); }
  auto r = tx.try_send(4);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_disconnected());
}

// Message 0 fills the single place, so senders 1, 2 and 3 block in turn. Each receive lets the
// longest waiting one in, giving 0, 1, 2, 3. Without the pause between starts the threads could
// queue in another order and the check would fail.
TEST(BoundedChannel, BlockedSendersGoOnOldestFirst) {
  auto [tx, rx] = sync_channel<int>(1);
  tx.send(0).unwrap();
  std::vector<std::thread> senders;
  for (int i = 1; i <= 3; ++i) {
    senders.emplace_back([i, tx = tx.clone()] { tx.send(i).unwrap(); });
    sleep_ms(30);  // each one blocked before the next comes
  }
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(rx.recv().unwrap(), i);
  for (auto& t : senders) t.join();
}

TEST(BoundedChannel, SendBlocksWhileFull) {
  auto [tx, rx] = sync_channel<int>(1);
  tx.send(1).unwrap();
  std::atomic<bool> sent{false};
  std::thread sender([&sent, tx = std::move(tx)] {
    tx.send(2).unwrap();
    sent = true;
  });
  sleep_ms(30);
  // sent is set only after send() returns, and nothing has been received yet, so this holds even
  // if the sender starts late.
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv().unwrap(), 1);
  EXPECT_EQ(rx.recv().unwrap(), 2);
  sender.join();
  EXPECT_TRUE(sent.load());
}

TEST(BoundedChannel, RendezvousSendReturnsOnceReceived) {
  auto [tx, rx] = sync_channel<int>(0);
  std::atomic<bool> received{false};
  std::thread receiver([&received, rx = std::move(rx)]() mutable {
    sleep_ms(30);
    // Set before recv(), so a send that returns only after the hand-over must find it true. A send
    // that merely buffered its message would return during the sleep and read false.
    received = true;
    EXPECT_EQ(rx.recv().unwrap(), 5);
  });
  tx.send(5).unwrap();
  EXPECT_TRUE(received.load());
  receiver.join();
}

TEST(BoundedChannel, RendezvousTrySendNeedsAWaitingReceiver) {
  auto [tx, rx] = sync_channel<int>(0);
  EXPECT_TRUE(tx.try_send(1).error().is_full());  // nobody waits
  std::thread receiver([rx = std::move(rx)]() mutable { EXPECT_EQ(rx.recv().unwrap(), 2); });
  Instant start = Instant::now();
  // The receiver thread needs time to reach recv(), and until it waits there try_send reports
  // full. The loop retries the same value and gives up after 20 s.
  for (;;) {
    auto r = tx.try_send(2);
    if (r.is_ok()) break;
    ASSERT_TRUE(r.error().is_full());
    ASSERT_LT(start.elapsed(), Duration::from_secs(20));
    std::this_thread::yield();
  }
  receiver.join();
}

// The sleep normally lets the send block first. If the receiver leaves before that, the send fails
// just the same and hands its message back.
TEST(BoundedChannel, ReceiverLeavingGivesRendezvousMessageBack) {
  Ledger ledger;
  {
    auto [tx, rx] = sync_channel<Tracked>(0);
    std::thread leaver([rx = std::move(rx)]() mutable {
      sleep_ms(30);
      auto gone = std::move(rx);
    });
    auto r = tx.send(Tracked(1, &ledger));
    ASSERT_TRUE(r.is_err());
    // The message now lives in r, so it has not been destroyed yet; the next line takes it out and
    // destroys it.
    EXPECT_EQ(ledger.count(1), 0);
    EXPECT_EQ(std::move(r.error()).into_inner().id(), 1);
    leaver.join();
  }
  EXPECT_EQ(ledger.count(1), 1);  // once, by the test
}

TEST(BoundedChannel, ReceiverLeavingWakesBlockedSendersAndDestroysBuffered) {
  Ledger ledger;
  auto [tx, rx] = sync_channel<Tracked>(2);
  tx.send(Tracked(0, &ledger)).unwrap();
  tx.send(Tracked(1, &ledger)).unwrap();
  std::vector<std::thread> senders;
  std::atomic<int> failed{0};
  // Messages 0 and 1 fill the bound of 2, so these three senders, with ids 2 to 4, have to block.
  for (int i = 2; i < 5; ++i)
    senders.emplace_back([&, i, tx = tx.clone()] {
      auto r = tx.send(Tracked(i, &ledger));
      // Counts a sender only if it got its own message back; the extracted temporary is destroyed
      // here.
      if (r.is_err() && std::move(r.error()).into_inner().id() == i) ++failed;
    });
  sleep_ms(30);
  { auto gone = std::move(rx); }
  for (auto& t : senders) t.join();
  EXPECT_EQ(failed.load(), 3);
  // Messages 0 and 1 were destroyed when the receiver left, and 2 to 4 by their senders, so each
  // of the five counts once.
  EXPECT_TRUE(ledger.each_once(5));
}

TEST(BoundedChannel, HugeBoundAllocatesOnDemand) {
  // Space for 2^50 strings could not be set aside in advance, so the bound can only act as a limit
  // while the buffer grows with what is queued.
  auto [tx, rx] = sync_channel<std::string>(zorv::usize(1) << 50);
  for (int i = 0; i < 1000; ++i) tx.try_send(std::to_string(i)).unwrap();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(rx.recv().unwrap(), std::to_string(i));
}

TEST(BoundedChannel, RendezvousPingPong) {
  auto [ping_tx, ping_rx] = sync_channel<int>(0);
  auto [pong_tx, pong_rx] = sync_channel<int>(0);
  std::thread echo([rx = std::move(ping_rx), tx = std::move(pong_tx)]() mutable {
    // The loop ends when ping_tx is gone, and the thread's end then drops its pong sender.
    for (int v : rx.iter()) tx.send(v + 1).unwrap();
  });
  for (int i = 0; i < 2000; ++i) {
    ping_tx.send(i).unwrap();
    ASSERT_EQ(pong_rx.recv().unwrap(), i + 1);
  }
  { auto gone = std::move(ping_tx); }
  // Would wait forever if ping_tx were still alive, because the echo loop would stay in its
  // receive.
  echo.join();
  EXPECT_TRUE(pong_rx.recv().is_err());
}
