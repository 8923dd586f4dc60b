// The bounded ("synchronous") channel's type-independent core: a buffer of at most
// `bound` messages (one for a rendezvous channel of bound 0) under one lock, the
// first-in-first-out queue of senders blocked on a full buffer, and the blocker slot
// through which one sender or the receiver waits for the other side.
//
// The typed front (zorv/std/sync/mpsc/mpsc.hpp) hands messages in and out by
// address together with a table of the message type's operations; the core moves
// them with that table and never copies bytes of a C++ object by hand. A program
// uses `sync_channel`, `SyncSender` and `Receiver`, not this file.
//
//   Queue q;                                    // guarded by the channel lock
//   Node node;                                  // on the blocked sender's stack
//   blocking::WaitToken w = q.enqueue(&node);   // then unlock, then std::move(w).wait()
//   Option<blocking::SignalToken> t = q.dequeue();   // oldest sender first
#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "zorv/core/option.hpp"
#include "zorv/core/result.hpp"
#include "zorv/std/sync/mpsc/blocking.hpp"
#include "zorv/std/time.hpp"

namespace zorv::sync::mpsc::sync {

// Why a receive on the bounded channel gave nothing. Debug: "Empty" / "Disconnected".
enum class Failure : u8 { Empty = 0, Disconnected = 1 };

// A blocked sender's place in `Queue`; it lives on that sender's stack and must stay
// in place until it has been dequeued.
struct Node {
  Option<blocking::SignalToken> token;
  Node* next = nullptr;
};

// The queue of senders waiting for room, oldest first. It has no lock of its own:
// the channel calls it only while holding its lock.
class Queue {
 public:
  constexpr Queue() = default;
  // Takes over every queued node; `o` is left empty.
  Queue(Queue&& o) noexcept : head_(std::exchange(o.head_, nullptr)), tail_(std::exchange(o.tail_, nullptr)) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Appends `node` with a fresh token pair of the calling thread (dropping any
  // token the node held) and returns the waiting half.
  ZORV_API blocking::WaitToken enqueue(Node* node);
  // The token of the oldest node, taken out of it; none when the queue is empty.
  // Panics with "called `Option::unwrap()` on a `None` value" when that node holds
  // no token (a node enqueued by other means than `enqueue`).
  ZORV_API Option<blocking::SignalToken> dequeue();
  bool is_empty() const { return head_ == nullptr; }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

namespace internal {

// What the core needs of a message type: its size and alignment, and how to move
// one from a place into uninitialized storage (ending the source's life) and how to
// destroy one in place.
struct ElemOps {
  usize size;
  usize align;
  void (*relocate)(void* dst, void* src);
  void (*destroy)(void* p);
};

template <class T>
void relocate_elem(void* dst, void* src) {
  T* s = static_cast<T*>(src);
  new (dst) T(std::move(*s));
  s->~T();
}
template <class T>
void destroy_elem(void* p) {
  static_cast<T*>(p)->~T();
}
template <class T>
inline constexpr ElemOps ELEM_OPS = {sizeof(T), alignof(T), &relocate_elem<T>, &destroy_elem<T>};

enum class TrySend : u8 { Sent = 0, Full = 1, Disconnected = 2 };

class Packet;

// A new channel of at most `bound` buffered messages (0: rendezvous), held by one
// sender and the receiver.
ZORV_API Packet* packet_new(usize bound, const ElemOps* ops);
// Moves the message at `msg` into the channel, blocking while the buffer is full
// and, for a rendezvous channel, until the receiver has taken it. True: the message
// was moved out of `msg` (and, with bound 0, received). False: the receiver is gone
// and `msg` still holds the message.
ZORV_API bool packet_send(Packet* p, void* msg);
// As `packet_send` without blocking: Full when there is no room (bound 0: when no
// receiver is waiting). Unless Sent, `msg` still holds the message.
ZORV_API TrySend packet_try_send(Packet* p, void* msg);
// Moves the oldest message into the uninitialized storage at `out`, blocking until
// there is one, until every sender is gone (Disconnected) or until `deadline`
// passes (Empty). With no deadline it never gives Empty.
ZORV_API Result<Unit, Failure> packet_recv(Packet* p, void* out, const time::Instant* deadline);
// As `packet_recv` without blocking.
ZORV_API Result<Unit, Failure> packet_try_recv(Packet* p, void* out);
// One more sender.
ZORV_API void packet_clone_sender(Packet* p);
// A sender goes; the last one disconnects the channel. May free the channel.
ZORV_API void packet_drop_sender(Packet* p);
// The receiver goes: disconnects the channel, destroys the buffered messages (a
// rendezvous sender gets its message back) and wakes every blocked sender. May
// free the channel.
ZORV_API void packet_drop_receiver(Packet* p);

}  // namespace internal
}  // namespace zorv::sync::mpsc::sync

namespace zorv::fmt {
template <>
struct Debug<::zorv::sync::mpsc::sync::Failure> {
  static Result fmt(::zorv::sync::mpsc::sync::Failure v, Formatter& f) {
    return f.write_str(v == ::zorv::sync::mpsc::sync::Failure::Empty ? Str("Empty") : Str("Disconnected"));
  }
};
}  // namespace zorv::fmt
