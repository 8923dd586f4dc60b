// The unbounded channel's message queue: a linked list of blocks of 31 slots.
//
// Senders reserve a slot by advancing `tail` with a compare-and-exchange, write the
// message and set the slot's WRITE bit; the sender that takes a block's last slot
// links in the next block (allocated beforehand, so the others wait only for a
// pointer store). The single receiver walks `head` behind them, reads each slot once
// its WRITE bit is set, and frees a block when it has read its last slot: no sender
// can touch a block after writing its slot, and nobody else reads it. The lowest
// bit of `tail` is MARK: the channel is disconnected (the receiver or every sender
// is gone); no slot is reserved after it is set.
//
// A receiver that finds nothing spins briefly, then parks with a blocking token
// stored in `to_wake`, and re-checks `tail` before it sleeps. A sender reads
// `to_wake` after its reservation (both sequentially consistent), so either the
// receiver sees the reservation or the sender sees the token: no wake-up is lost,
// and a send costs one compare-and-exchange, one atomic or and a load.
//
// Internal to the channels: a program uses `channel`, `Sender` and `Receiver`
// (zorv/std/sync/mpsc/mpsc.hpp).
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "zorv/alloc/alloc.hpp"
#include "zorv/core/result.hpp"
#include "zorv/std/sync/mpsc/backoff.hpp"
#include "zorv/std/time.hpp"

namespace zorv::sync::mpsc::list::internal {

using mpsc::internal::Backoff;

inline constexpr usize MARK = 1;              // in `tail`: disconnected
inline constexpr usize SHIFT = 1;             // positions count in units of 2
inline constexpr usize LAP = 32;              // positions per block, the last unused
inline constexpr usize BLOCK_CAP = LAP - 1;   // slots per block
inline constexpr usize WRITE = 1;             // in a slot's state: the message is there
inline constexpr usize CACHE_LINE = 64;

enum class Recv : u8 { Ready = 0, Empty = 1, Disconnected = 2 };

// The type-independent part of a channel: the indices, the parked receiver's token
// and the counts that decide who frees the channel.
struct ChannelBase {
  // Written by senders.
  alignas(CACHE_LINE) std::atomic<usize> tail{0};
  std::atomic<void*> tail_block{nullptr};
  // The receiver's own.
  alignas(CACHE_LINE) usize head = 0;
  void* head_block = nullptr;
  // Rarely written: the parked receiver (a `SignalToken` word, 0 when none), the
  // number of senders, and whether one side is gone already.
  alignas(CACHE_LINE) std::atomic<usize> to_wake{0};
  std::atomic<usize> senders{1};
  std::atomic<bool> one_side_gone{false};

  // Whether a message has been reserved past the receiver's position, or the
  // channel is disconnected (sequentially consistent: pairs with a parked token).
  bool ready() const {
    usize t = tail.load(std::memory_order_seq_cst);
    return (t >> SHIFT) != (head >> SHIFT) || (t & MARK) != 0;
  }

  // After a send: wakes the receiver if it has parked.
  void notify() {
    if (to_wake.load(std::memory_order_seq_cst) != 0) [[unlikely]]
      notify_slow();
  }
  ZORV_API void notify_slow();

  // The receiver's wait: returns true once `ready()`, false when `deadline` (if any)
  // passes first.
  ZORV_API bool wait_ready(const time::Instant* deadline);

  // Sets MARK; true for the call that set it. The senders' side wakes the receiver.
  ZORV_API bool disconnect_senders();
  bool disconnect_receiver() { return (tail.fetch_or(MARK, std::memory_order_seq_cst) & MARK) == 0; }

  // True for the second of the two sides to leave: it frees the channel.
  bool leave() { return one_side_gone.exchange(true, std::memory_order_acq_rel); }
};

template <class T>
struct Slot {
  std::atomic<usize> state{0};
  alignas(T) unsigned char msg[sizeof(T)];
  T* ptr() { return std::launder(reinterpret_cast<T*>(msg)); }
};

template <class T>
struct Block {
  std::atomic<Block*> next{nullptr};
  Slot<T> slots[BLOCK_CAP];

  static Block* make() {
    void* p = __zorv_alloc(sizeof(Block), alignof(Block));
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<Block>());
    return new (p) Block();
  }
  static void free(Block* b) {
    b->~Block();
    __zorv_dealloc(b, sizeof(Block), alignof(Block));
  }
  // The next block, once the sender that filled this one has linked it.
  Block* wait_next() {
    Backoff backoff;
    for (;;) {
      Block* n = next.load(std::memory_order_acquire);
      if (n != nullptr) return n;
      backoff.snooze();
    }
  }
};

template <class T>
class Channel : public ChannelBase {
 public:
  static Channel* make() {
    void* p = __zorv_alloc(sizeof(Channel), alignof(Channel));
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<Channel>());
    return new (p) Channel();
  }
  static void free(Channel* c) {
    c->~Channel();
    __zorv_dealloc(c, sizeof(Channel), alignof(Channel));
  }

  // Moves `*msg` into the channel: true when sent, false (with `*msg` untouched)
  // when disconnected.
  bool send(T* msg) {
    Backoff backoff;
    Block<T>* next_block = nullptr;
    usize t = tail.load(std::memory_order_acquire);
    for (;;) {
      if (t & MARK) [[unlikely]] {
        if (next_block != nullptr) Block<T>::free(next_block);
        return false;
      }
      usize offset = (t >> SHIFT) % LAP;
      // Another sender is linking the next block in: wait for it.
      if (offset == BLOCK_CAP) [[unlikely]] {
        backoff.snooze();
        t = tail.load(std::memory_order_acquire);
        continue;
      }
      // Taking the last slot means linking the next block: allocate it first, so
      // that the senders waiting for it wait only for the link.
      if (offset + 1 == BLOCK_CAP && next_block == nullptr) [[unlikely]]
        next_block = Block<T>::make();
      auto* block = static_cast<Block<T>*>(tail_block.load(std::memory_order_acquire));
      if (tail.compare_exchange_weak(t, t + (1 << SHIFT), std::memory_order_seq_cst, std::memory_order_acquire)) {
        if (offset + 1 == BLOCK_CAP) [[unlikely]] {
          tail_block.store(next_block, std::memory_order_release);
          tail.fetch_add(1 << SHIFT, std::memory_order_release);
          block->next.store(next_block, std::memory_order_release);
          next_block = nullptr;
        }
        Slot<T>& slot = block->slots[offset];
        new (slot.msg) T(std::move(*msg));
        slot.state.fetch_or(WRITE, std::memory_order_release);
        if (next_block != nullptr) Block<T>::free(next_block);
        notify();
        return true;
      }
      backoff.spin();
    }
  }

  // Moves the next message into the storage at `out` (Ready), or reports Empty or
  // Disconnected. Receiver only.
  Recv try_recv(void* out) {
    usize offset = (head >> SHIFT) % LAP;
    auto* block = static_cast<Block<T>*>(head_block);
    Slot<T>& slot = block->slots[offset];
    if ((slot.state.load(std::memory_order_acquire) & WRITE) == 0) {
      usize t = tail.load(std::memory_order_seq_cst);
      if ((t >> SHIFT) == (head >> SHIFT)) return (t & MARK) ? Recv::Disconnected : Recv::Empty;
      // Reserved but not written yet: the sender is between two instructions.
      Backoff backoff;
      while ((slot.state.load(std::memory_order_acquire) & WRITE) == 0) backoff.snooze();
    }
    T* m = slot.ptr();
    new (out) T(std::move(*m));
    m->~T();
    advance(block, offset);
    return Recv::Ready;
  }

  // Blocking receive (until `deadline` when given): Ready, Disconnected, or Empty
  // on time-out.
  Recv recv(void* out, const time::Instant* deadline) {
    for (;;) {
      Recv r = try_recv(out);
      if (r != Recv::Empty) return r;
      if (!wait_ready(deadline)) return try_recv(out);
    }
  }

  // The receiver leaves: disconnects and destroys every message sent so far; any
  // sender after this fails.
  void discard_all() {
    disconnect_receiver();
    // A block being linked in: let the linking sender finish first.
    usize t = tail.load(std::memory_order_acquire);
    Backoff backoff;
    while (((t >> SHIFT) % LAP) == BLOCK_CAP) {
      backoff.snooze();
      t = tail.load(std::memory_order_acquire);
    }
    while ((head >> SHIFT) != (t >> SHIFT)) {
      usize offset = (head >> SHIFT) % LAP;
      auto* block = static_cast<Block<T>*>(head_block);
      Slot<T>& slot = block->slots[offset];
      Backoff b;
      while ((slot.state.load(std::memory_order_acquire) & WRITE) == 0) b.snooze();
      slot.ptr()->~T();
      advance(block, offset);
    }
  }

 private:
  Channel() {
    Block<T>* first = Block<T>::make();
    tail_block.store(first, std::memory_order_relaxed);
    head_block = first;
  }
  // Only once both sides are gone: every reserved slot has been written.
  ~Channel() {
    usize t = tail.load(std::memory_order_relaxed);
    while ((head >> SHIFT) != (t >> SHIFT)) {
      usize offset = (head >> SHIFT) % LAP;
      auto* block = static_cast<Block<T>*>(head_block);
      block->slots[offset].ptr()->~T();
      advance(block, offset);
    }
    Block<T>::free(static_cast<Block<T>*>(head_block));
  }

  // Past the slot just read; off the end of a block, on to the next one.
  void advance(Block<T>* block, usize offset) {
    if (offset + 1 == BLOCK_CAP) {
      Block<T>* next = block->wait_next();
      head_block = next;
      head += 2 << SHIFT;
      Block<T>::free(block);
    } else {
      head += 1 << SHIFT;
    }
  }
};

}  // namespace zorv::sync::mpsc::list::internal
