// The blocking tokens of the channels: how a thread that waits on a channel is woken.
//
//   auto [wait, signal] = zorv::sync::mpsc::blocking::tokens();
//   usize word = std::move(signal).into_raw();   // parked in an atomic word of a channel
//   ...                                          // another thread:
//   zorv::sync::mpsc::blocking::SignalToken::from_raw(word).signal();
//   std::move(wait).wait();                      // returns once signalled
//
// A pair shares one counted heap object: the waiting thread's `Thread` handle and
// a `woken` flag. The `WaitToken` stays with the thread that made the pair; the
// `SignalToken` (cloneable) goes to whoever will wake it. The first `signal()`
// sets the flag and unparks the waiter; later ones do nothing. The waiter parks
// until it sees the flag, so a signal that comes before the wait is not lost and
// spurious returns from `park` only repeat the check.
#pragma once

#include <atomic>
#include <utility>

#include "zorv/core/types.hpp"
#include "zorv/std/thread/handle.hpp"
#include "zorv/std/time.hpp"

namespace zorv::sync::mpsc::blocking {

namespace internal {
// The object a token pair shares. `refs` counts the tokens that point at it.
struct Inner {
  std::atomic<usize> refs;
  thread::Thread thread;
  std::atomic<bool> woken;
  explicit Inner(thread::Thread t) : refs(2), thread(std::move(t)), woken(false) {}
};
// Drops one reference; frees the object with the last one.
ZORV_API void release(Inner* inner);
}  // namespace internal

class WaitToken;
class SignalToken;

// A new pair for the calling thread. Panics as `thread::current()` does when the
// thread's record is already gone.
ZORV_API std::pair<WaitToken, SignalToken> tokens(const panic::Location& loc = panic::Location::caller());

// The waking half. Cloning is an atomic increment.
class SignalToken {
 public:
  SignalToken(SignalToken&& o) noexcept : inner_(std::exchange(o.inner_, nullptr)) {}
  SignalToken& operator=(SignalToken&& o) noexcept {
    if (this != &o) {
      reset();
      inner_ = std::exchange(o.inner_, nullptr);
    }
    return *this;
  }
  SignalToken(const SignalToken&) = delete;
  SignalToken& operator=(const SignalToken&) = delete;
  ~SignalToken() { reset(); }

  SignalToken clone() const {
    inner_->refs.fetch_add(1, std::memory_order_relaxed);
    return SignalToken(inner_);
  }

  // Wakes the waiter. True when this call woke it, false when it had been woken
  // already (by this token or a clone).
  ZORV_API bool signal() const;

  // The token as a machine word (never 0), for an atomic word of a channel; the
  // reference goes with it and comes back through `from_raw`.
  usize into_raw() && { return reinterpret_cast<usize>(std::exchange(inner_, nullptr)); }
  // Takes back a word made by `into_raw`.
  static SignalToken from_raw(usize word) { return SignalToken(reinterpret_cast<internal::Inner*>(word)); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("SignalToken").finish_non_exhaustive(); }

 private:
  friend std::pair<WaitToken, SignalToken> tokens(const panic::Location&);
  explicit SignalToken(internal::Inner* inner) : inner_(inner) {}
  void reset() {
    if (inner_ != nullptr) internal::release(std::exchange(inner_, nullptr));
  }
  internal::Inner* inner_;
};

// The waiting half; belongs to the thread that made the pair. Waiting consumes it.
class WaitToken {
 public:
  WaitToken(WaitToken&& o) noexcept : inner_(std::exchange(o.inner_, nullptr)) {}
  WaitToken& operator=(WaitToken&&) = delete;
  WaitToken(const WaitToken&) = delete;
  WaitToken& operator=(const WaitToken&) = delete;
  ~WaitToken() {
    if (inner_ != nullptr) internal::release(inner_);
  }

  // Blocks until the pair is signalled.
  ZORV_API void wait() &&;
  // Blocks until the pair is signalled (true) or the monotonic clock reaches `end`
  // (false). A pair signalled already returns true at once, whatever `end` is.
  ZORV_API bool wait_max_until(time::Instant end) &&;

  // Whether the pair has been signalled; never blocks (for spinning before a wait).
  bool is_signalled() const { return inner_->woken.load(std::memory_order_seq_cst); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("WaitToken").finish_non_exhaustive(); }

 private:
  friend std::pair<WaitToken, SignalToken> tokens(const panic::Location&);
  explicit WaitToken(internal::Inner* inner) : inner_(inner) {}
  internal::Inner* inner_;
};

}  // namespace zorv::sync::mpsc::blocking
