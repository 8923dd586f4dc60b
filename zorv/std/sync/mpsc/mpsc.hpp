// Channels: first-in-first-out message queues between threads, with any number of
// senders and one receiver.
//
//   auto [tx, rx] = zorv::sync::mpsc::channel<zorv::u64>();       // unbounded
//   auto h = zorv::thread::spawn([tx = std::move(tx)] {
//     for (zorv::u64 i = 0; i < 3; ++i) tx.send(i).unwrap();
//   });                                                         // tx goes with the thread
//   for (zorv::u64 v : rx.iter()) zorv::println("{}", v);       // 0 1 2, then the end
//
//   auto [stx, srx] = zorv::sync::mpsc::sync_channel<zorv::String>(1);  // bounded
//   stx.send(zorv::String::from("a")).unwrap();      // room for one
//   stx.try_send(zorv::String::from("b"));           // Err: TrySendError Full
//
// `channel<T>()` gives a `Sender<T>` and a `Receiver<T>`: sending never blocks and
// the queue grows as needed. `sync_channel<T>(bound)` gives a `SyncSender<T>` and a
// `Receiver<T>` over a buffer of at most `bound` messages: `send` blocks while it is
// full, and the senders blocked on it are woken oldest first. With bound 0 the channel is a
// rendezvous: `send` returns once the receiver has taken the message, and
// `try_send` succeeds only while the receiver waits in `recv`.
//
// Senders are copied (or `clone()`d) to share one channel among threads; messages
// from one sender arrive in the order it sent them. When the last sender is gone the
// receiver still gets what was sent, then `RecvError` (Disconnected). When the
// receiver is gone every send fails and gives the message back in its error; the
// messages still queued are destroyed then. Every message is destroyed exactly
// once: by the receiver, by whoever gets it back, or with the channel. A message
// type must be movable, and its move constructor must not panic.
//
// Each endpoint belongs to one thread at a time (move it to another thread, or copy
// a sender); calling one `Receiver` from two threads at once is a data race.
//
// Costs: an unbounded send is one compare-and-exchange, one atomic or and a load; a
// block of 31 slots is allocated every 31 messages. A receiver that finds nothing
// spins for a few microseconds, then parks. Bounded channels take one lock per
// operation. Debug: "Sender { .. }", "SyncSender { .. }", "Receiver { .. }".
#pragma once

#include <iterator>
#include <new>
#include <utility>

#include "zorv/core/time.hpp"
#include "zorv/std/sync/mpsc/error.hpp"
#include "zorv/std/sync/mpsc/list.hpp"
#include "zorv/std/sync/mpsc/sync.hpp"
#include "zorv/std/time.hpp"

namespace zorv::sync::mpsc {

template <class T>
class Sender;
template <class T>
class SyncSender;
template <class T>
class Receiver;

template <class T>
std::pair<Sender<T>, Receiver<T>> channel();
template <class T>
std::pair<SyncSender<T>, Receiver<T>> sync_channel(usize bound);

namespace internal {
// Uninitialized storage for one message in transit.
template <class T>
struct Uninit {
  alignas(T) unsigned char bytes[sizeof(T)];
  void* raw() { return bytes; }
  T* ptr() { return std::launder(reinterpret_cast<T*>(bytes)); }
  // Moves the message out and ends its life here.
  T take() {
    T* p = ptr();
    T out(std::move(*p));
    p->~T();
    return out;
  }
};

// Range-for over anything with `Option<T> next()`.
template <class It, class T>
class NextIterator {
 public:
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  NextIterator() = default;
  explicit NextIterator(It* it) : it_(it) { ++*this; }
  T& operator*() { return *cur_; }
  NextIterator& operator++() {
    cur_ = it_->next();
    return *this;
  }
  void operator++(int) { ++*this; }
  friend bool operator==(const NextIterator& a, std::default_sentinel_t) { return a.cur_.is_none(); }

 private:
  It* it_ = nullptr;
  Option<T> cur_;
};
}  // namespace internal

// The sending half of an unbounded channel. Copying it (or `clone()`) adds a sender.
template <class T>
class Sender {
 public:
  Sender(const Sender& o) : chan_(o.chan_) { chan_->senders.fetch_add(1, std::memory_order_relaxed); }
  Sender(Sender&& o) noexcept : chan_(std::exchange(o.chan_, nullptr)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(chan_, o.chan_);
    return *this;
  }
  ~Sender() { release(); }
  Sender clone() const { return Sender(*this); }

  // Queues `msg` for the receiver; never blocks. Fails, giving `msg` back, when the
  // receiver is gone. (Success does not mean it will be received: the receiver may
  // still leave first.)
  Result<Unit, SendError<T>> send(T msg) const {
    internal::Uninit<T> m;
    new (m.raw()) T(std::move(msg));
    if (chan_->send(m.ptr())) return Ok();
    return Err(SendError<T>(m.take()));
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sender { .. }"); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  explicit Sender(list::internal::Channel<T>* c) : chan_(c) {}
  void release() {
    list::internal::Channel<T>* c = std::exchange(chan_, nullptr);
    if (c == nullptr || c->senders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    c->disconnect_senders();
    if (c->leave()) list::internal::Channel<T>::free(c);
  }
  list::internal::Channel<T>* chan_;
};

// The sending half of a bounded channel. Copying it (or `clone()`) adds a sender.
template <class T>
class SyncSender {
 public:
  SyncSender(const SyncSender& o) : packet_(o.packet_) { sync::internal::packet_clone_sender(packet_); }
  SyncSender(SyncSender&& o) noexcept : packet_(std::exchange(o.packet_, nullptr)) {}
  SyncSender& operator=(SyncSender o) noexcept {
    std::swap(packet_, o.packet_);
    return *this;
  }
  ~SyncSender() {
    if (packet_ != nullptr) sync::internal::packet_drop_sender(packet_);
  }
  SyncSender clone() const { return SyncSender(*this); }

  // Queues `msg`, blocking while the buffer is full; with bound 0, until the
  // receiver has taken it. Fails, giving `msg` back, when the receiver is gone
  // (before the message was taken).
  Result<Unit, SendError<T>> send(T msg) const {
    internal::Uninit<T> m;
    new (m.raw()) T(std::move(msg));
    if (sync::internal::packet_send(packet_, m.raw())) return Ok();
    return Err(SendError<T>(m.take()));
  }

  // Queues `msg` if there is room now (bound 0: if the receiver is waiting in
  // `recv`); never blocks. Fails with Full or Disconnected, giving `msg` back.
  Result<Unit, TrySendError<T>> try_send(T msg) const {
    internal::Uninit<T> m;
    new (m.raw()) T(std::move(msg));
    switch (sync::internal::packet_try_send(packet_, m.raw())) {
      case sync::internal::TrySend::Sent:
        return Ok();
      case sync::internal::TrySend::Full:
        return Err(TrySendError<T>(TrySendError<T>::Full, m.take()));
      case sync::internal::TrySend::Disconnected:
        break;
    }
    return Err(TrySendError<T>(TrySendError<T>::Disconnected, m.take()));
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("SyncSender { .. }"); }

 private:
  friend std::pair<SyncSender<T>, Receiver<T>> sync_channel<T>(usize);
  explicit SyncSender(sync::internal::Packet* p) : packet_(p) {}
  sync::internal::Packet* packet_;
};

// A blocking iterator over a receiver's messages; ends when the channel is empty
// and every sender is gone. `for (T v : rx.iter()) ...`
template <class T>
class Iter {
 public:
  explicit Iter(Receiver<T>& rx) : rx_(&rx) {}
  Option<T> next() { return rx_->recv().ok(); }
  internal::NextIterator<Iter, T> begin() { return internal::NextIterator<Iter, T>(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  Receiver<T>* rx_;
};

// An iterator over the messages waiting now; never blocks.
template <class T>
class TryIter {
 public:
  explicit TryIter(Receiver<T>& rx) : rx_(&rx) {}
  Option<T> next() { return rx_->try_recv().ok(); }
  internal::NextIterator<TryIter, T> begin() { return internal::NextIterator<TryIter, T>(this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  Receiver<T>* rx_;
};

// The receiving half of either kind of channel. Moving it hands it on; there is
// exactly one per channel.
template <class T>
class Receiver {
 public:
  Receiver(Receiver&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)), bounded_(o.bounded_) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      release();
      ptr_ = std::exchange(o.ptr_, nullptr);
      bounded_ = o.bounded_;
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The next message, waiting for one; `RecvError` once the channel is empty and
  // every sender is gone.
  Result<T, RecvError> recv() {
    internal::Uninit<T> m;
    if (bounded_) {
      if (sync::internal::packet_recv(packet(), m.raw(), nullptr).is_err()) return Err(RecvError{});
    } else if (list()->recv(m.raw(), nullptr) != list::internal::Recv::Ready) {
      return Err(RecvError{});
    }
    return Ok(m.take());
  }

  // The next message if one is there now: Empty when none is, Disconnected when
  // none will ever be.
  Result<T, TryRecvError> try_recv() {
    internal::Uninit<T> m;
    if (bounded_) {
      Result<Unit, sync::Failure> r = sync::internal::packet_try_recv(packet(), m.raw());
      if (r.is_err()) return Err(fail(r.error()));
    } else {
      list::internal::Recv r = list()->try_recv(m.raw());
      if (r == list::internal::Recv::Empty) return Err(TryRecvError(TryRecvError::Empty));
      if (r == list::internal::Recv::Disconnected) return Err(TryRecvError(TryRecvError::Disconnected));
    }
    return Ok(m.take());
  }

  // As `recv`, giving up with Timeout after `timeout` (measured on the monotonic
  // clock). A timeout too large for the clock waits without limit.
  Result<T, RecvTimeoutError> recv_timeout(time::Duration timeout) {
    Option<time::Instant> deadline = time::Instant::now().checked_add(timeout);
    if (deadline.is_none()) return recv().map_err([](RecvError e) { return RecvTimeoutError(e); });
    return recv_deadline(*deadline);
  }

  // As `recv`, giving up with Timeout once the monotonic clock reaches `deadline`.
  // A message that is there already is returned even when the deadline has passed.
  Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) {
    internal::Uninit<T> m;
    if (bounded_) {
      Result<Unit, sync::Failure> r = sync::internal::packet_recv(packet(), m.raw(), &deadline);
      if (r.is_err())
        return Err(RecvTimeoutError(r.error() == sync::Failure::Empty ? RecvTimeoutError::Timeout
                                                                      : RecvTimeoutError::Disconnected));
    } else {
      list::internal::Recv r = list()->recv(m.raw(), &deadline);
      if (r == list::internal::Recv::Empty) return Err(RecvTimeoutError(RecvTimeoutError::Timeout));
      if (r == list::internal::Recv::Disconnected) return Err(RecvTimeoutError(RecvTimeoutError::Disconnected));
    }
    return Ok(m.take());
  }

  // Blocking iteration: `for (T v : rx.iter())` ends when every sender is gone.
  Iter<T> iter() { return Iter<T>(*this); }
  // The messages waiting now.
  TryIter<T> try_iter() { return TryIter<T>(*this); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Receiver { .. }"); }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  friend std::pair<SyncSender<T>, Receiver<T>> sync_channel<T>(usize);
  Receiver(void* p, bool bounded) : ptr_(p), bounded_(bounded) {}

  list::internal::Channel<T>* list() const { return static_cast<list::internal::Channel<T>*>(ptr_); }
  sync::internal::Packet* packet() const { return static_cast<sync::internal::Packet*>(ptr_); }
  static TryRecvError fail(sync::Failure f) {
    return TryRecvError(f == sync::Failure::Empty ? TryRecvError::Empty : TryRecvError::Disconnected);
  }
  void release() {
    void* p = std::exchange(ptr_, nullptr);
    if (p == nullptr) return;
    if (bounded_) {
      sync::internal::packet_drop_receiver(static_cast<sync::internal::Packet*>(p));
    } else {
      auto* c = static_cast<list::internal::Channel<T>*>(p);
      c->discard_all();
      if (c->leave()) list::internal::Channel<T>::free(c);
    }
  }

  void* ptr_;
  bool bounded_;
};

// A new unbounded channel.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto* c = list::internal::Channel<T>::make();
  return {Sender<T>(c), Receiver<T>(c, false)};
}

// A new bounded channel holding at most `bound` messages; 0 makes a rendezvous
// channel. The buffer grows on demand up to the bound.
template <class T>
std::pair<SyncSender<T>, Receiver<T>> sync_channel(usize bound) {
  sync::internal::Packet* p = sync::internal::packet_new(bound, &sync::internal::ELEM_OPS<T>);
  return {SyncSender<T>(p), Receiver<T>(p, true)};
}

}  // namespace zorv::sync::mpsc
