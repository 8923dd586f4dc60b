#include "zorv/std/sync/mpsc/sync.hpp"

#include <new>

#include "zorv/alloc/alloc.hpp"
#include "zorv/std/sync/mpsc/backoff.hpp"
#include "zorv/std/sys_common/mutex.hpp"

namespace zorv::sync::mpsc::sync {

blocking::WaitToken Queue::enqueue(Node* node) {
  auto [wait, signal] = blocking::tokens();
  node->token = Some(std::move(signal));
  node->next = nullptr;
  if (tail_ == nullptr) {
    head_ = node;
    tail_ = node;
  } else {
    tail_->next = node;
    tail_ = node;
  }
  return std::move(wait);
}

Option<blocking::SignalToken> Queue::dequeue() {
  if (head_ == nullptr) return None;
  Node* node = head_;
  head_ = node->next;
  if (head_ == nullptr) tail_ = nullptr;
  node->next = nullptr;
  return Some(node->token.take().unwrap());
}

namespace internal {

using mpsc::internal::Backoff;

namespace {

// Who waits in the blocker slot: nobody, a rendezvous sender waiting for its
// message to be taken, or the receiver waiting for a message.
enum class Blocker : u8 { None, Sender, Receiver };

// Waits for the pair to be signalled, spinning a little before parking.
void wait_spinning(blocking::WaitToken&& wait) {
  Backoff backoff;
  while (!wait.is_signalled() && !backoff.is_completed()) backoff.snooze();
  std::move(wait).wait();
}

}  // namespace

class Packet {
 public:
  Packet(usize bound, const ElemOps* ops) : ops_(ops), bound_(bound), limit_(bound == 0 ? 1 : bound) {}
  ~Packet() {
    while (size_ > 0) ops_->destroy(pop_slot());
    if (buf_ != nullptr) __zorv_dealloc(buf_, buf_cap_ * ops_->size, ops_->align);
  }

  bool send(void* msg) {
    acquire_send_slot();
    if (disconnected_) {
      unlock();
      return false;
    }
    push(msg);
    Blocker b = blocker_;
    if (b == Blocker::Receiver) {
      wake_blocker_and_unlock();
      return true;
    }
    if (bound_ != 0) {
      unlock();
      return true;
    }
    // Rendezvous: wait until the receiver has taken the message, or gives it back
    // by leaving (then `canceled` is set and the message is still in the buffer).
    bool canceled = false;
    canceled_ = &canceled;
    wait_in_blocker(Blocker::Sender);
    if (canceled) {
      ops_->relocate(msg, pop_slot());
      unlock();
      return false;
    }
    unlock();
    return true;
  }

  TrySend try_send(void* msg) {
    lock();
    if (disconnected_) {
      unlock();
      return TrySend::Disconnected;
    }
    if (size_ == limit_ || (bound_ == 0 && blocker_ != Blocker::Receiver)) {
      unlock();
      return TrySend::Full;
    }
    push(msg);
    if (blocker_ == Blocker::Receiver) wake_blocker_and_unlock();
    else unlock();
    return TrySend::Sent;
  }

  Result<Unit, Failure> recv(void* out, const time::Instant* deadline) {
    lock();
    bool waited = false;
    // One receiver: once woken (not by time-out) there is a message or the channel
    // is disconnected, so no loop is needed.
    if (!disconnected_ && size_ == 0) {
      if (deadline == nullptr) {
        wait_in_blocker(Blocker::Receiver);
        waited = true;
      } else {
        waited = wait_receiver_until(*deadline);
      }
    }
    if (size_ == 0) {
      Failure f = disconnected_ ? Failure::Disconnected : Failure::Empty;
      unlock();
      return Err(f);
    }
    ops_->relocate(out, pop_slot());
    wake_senders_and_unlock(waited);
    return Ok();
  }

  Result<Unit, Failure> try_recv(void* out) {
    lock();
    if (size_ == 0) {
      Failure f = disconnected_ ? Failure::Disconnected : Failure::Empty;
      unlock();
      return Err(f);
    }
    ops_->relocate(out, pop_slot());
    wake_senders_and_unlock(false);
    return Ok();
  }

  void clone_sender() { senders_.fetch_add(1, std::memory_order_relaxed); }

  void drop_sender() {
    if (senders_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    lock();
    if (!disconnected_) {
      disconnected_ = true;
      if (blocker_ == Blocker::Receiver) {
        wake_blocker_and_unlock();
        release();
        return;
      }
    }
    unlock();
    release();
  }

  void drop_receiver() {
    lock();
    if (disconnected_) {
      // Every sender is gone already: nobody waits, and the leftovers die with the
      // channel.
      unlock();
      release();
      return;
    }
    disconnected_ = true;
    // A rendezvous sender still waiting takes its message back; buffered messages
    // die with the receiver, outside the lock (their destructors may do anything).
    bool sender_waits = blocker_ == Blocker::Sender;
    if (sender_waits) {
      *canceled_ = true;
      canceled_ = nullptr;
      blocker_ = Blocker::None;
    }
    Option<blocking::SignalToken> waiter = sender_waits ? token_.take() : Option<blocking::SignalToken>();
    u8* buf = nullptr;
    usize buf_cap = 0, start = 0, size = 0;
    if (bound_ != 0) {
      buf = std::exchange(buf_, nullptr);
      buf_cap = std::exchange(buf_cap_, 0);
      start = std::exchange(start_, 0);
      size = std::exchange(size_, 0);
    }
    // The queued senders stay parked (their nodes in place) until signalled here.
    Queue blocked(std::move(queue_));
    unlock();
    while (Option<blocking::SignalToken> t = blocked.dequeue()) t->signal();
    if (waiter) waiter->signal();
    for (usize i = 0; i < size; ++i) ops_->destroy(buf + ((start + i) % buf_cap) * ops_->size);
    if (buf != nullptr) __zorv_dealloc(buf, buf_cap * ops_->size, ops_->align);
    release();
  }

 private:
  void lock() { lock_.raw_lock(); }
  void unlock() { lock_.raw_unlock(); }

  // The second of the two sides to leave frees the channel.
  void release() {
    if (gone_.exchange(true, std::memory_order_acq_rel)) {
      this->~Packet();
      __zorv_dealloc(this, sizeof(Packet), alignof(Packet));
    }
  }

  // Blocks (lock held) until the buffer has room or the channel is disconnected;
  // returns with the lock held. Senders blocked here are served oldest first.
  void acquire_send_slot() {
    Node node;
    lock();
    while (!disconnected_ && size_ == limit_) {
      blocking::WaitToken wait = queue_.enqueue(&node);
      unlock();
      wait_spinning(std::move(wait));
      lock();
    }
  }

  // Parks in the blocker slot as `who` (lock held on entry and on return).
  void wait_in_blocker(Blocker who) {
    auto [wait, signal] = blocking::tokens();
    blocker_ = who;
    token_ = Some(std::move(signal));
    unlock();
    wait_spinning(std::move(wait));
    lock();
  }

  // The receiver's timed wait (lock held on entry and on return). True when a
  // sender woke it; on time-out it takes its token back, unless a sender took it
  // meanwhile, in which case a message is there after all.
  bool wait_receiver_until(time::Instant deadline) {
    auto [wait, signal] = blocking::tokens();
    blocker_ = Blocker::Receiver;
    token_ = Some(std::move(signal));
    unlock();
    bool woken = std::move(wait).wait_max_until(deadline);
    lock();
    if (!woken && blocker_ == Blocker::Receiver) {
      blocker_ = Blocker::None;
      token_.reset();
    }
    return woken;
  }

  // Takes the token out of the blocker slot, unlocks, then signals: the woken
  // thread should not find the lock held.
  void wake_blocker_and_unlock() {
    blocker_ = Blocker::None;
    canceled_ = nullptr;
    Option<blocking::SignalToken> t = std::move(token_);
    unlock();
    if (t) t->signal();
  }

  // After a receive: one sender waiting for room may go on, and a rendezvous
  // sender that handed over its message while the receiver was not waiting is
  // told it was taken. (When the receiver waited, the sender's wake-up was itself
  // the hand-over and that sender never parked.)
  void wake_senders_and_unlock(bool waited) {
    Option<blocking::SignalToken> room = queue_.dequeue();
    Option<blocking::SignalToken> ack;
    if (bound_ == 0 && !waited && blocker_ == Blocker::Sender) {
      blocker_ = Blocker::None;
      canceled_ = nullptr;
      ack = std::move(token_);
    }
    unlock();
    if (room) room->signal();
    if (ack) ack->signal();
  }

  // --- the buffer: a ring that grows by doubling up to `limit_` slots.
  void* slot(usize i) const { return buf_ + ((start_ + i) % buf_cap_) * ops_->size; }
  void* pop_slot() {
    void* p = slot(0);
    start_ = (start_ + 1) % buf_cap_;
    --size_;
    return p;
  }
  void push(void* msg) {
    if (size_ == buf_cap_) grow();
    ops_->relocate(slot(size_), msg);
    ++size_;
  }
  void grow() {
    usize want = buf_cap_ == 0 ? 4 : buf_cap_ * 2;
    if (want > limit_ || want < buf_cap_) want = limit_;
    usize bytes = 0;
    if (__builtin_mul_overflow(want, ops_->size, &bytes)) alloc::handle_alloc_error({usize(-1), ops_->align});
    u8* nb = static_cast<u8*>(__zorv_alloc(bytes, ops_->align));
    if (nb == nullptr) alloc::handle_alloc_error({bytes, ops_->align});
    for (usize i = 0; i < size_; ++i) ops_->relocate(nb + i * ops_->size, slot(i));
    if (buf_ != nullptr) __zorv_dealloc(buf_, buf_cap_ * ops_->size, ops_->align);
    buf_ = nb;
    buf_cap_ = want;
    start_ = 0;
  }

  sys_common::mutex::MovableMutex lock_;
  const ElemOps* ops_;
  const usize bound_;
  const usize limit_;
  // Guarded by lock_:
  u8* buf_ = nullptr;
  usize buf_cap_ = 0;
  usize start_ = 0;
  usize size_ = 0;
  bool disconnected_ = false;
  Blocker blocker_ = Blocker::None;
  Option<blocking::SignalToken> token_;
  bool* canceled_ = nullptr;
  Queue queue_;

  std::atomic<usize> senders_{1};
  std::atomic<bool> gone_{false};
};

Packet* packet_new(usize bound, const ElemOps* ops) {
  void* p = __zorv_alloc(sizeof(Packet), alignof(Packet));
  if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<Packet>());
  return new (p) Packet(bound, ops);
}
bool packet_send(Packet* p, void* msg) { return p->send(msg); }
TrySend packet_try_send(Packet* p, void* msg) { return p->try_send(msg); }
Result<Unit, Failure> packet_recv(Packet* p, void* out, const time::Instant* deadline) { return p->recv(out, deadline); }
Result<Unit, Failure> packet_try_recv(Packet* p, void* out) { return p->try_recv(out); }
void packet_clone_sender(Packet* p) { p->clone_sender(); }
void packet_drop_sender(Packet* p) { p->drop_sender(); }
void packet_drop_receiver(Packet* p) { p->drop_receiver(); }

}  // namespace internal
}  // namespace zorv::sync::mpsc::sync
