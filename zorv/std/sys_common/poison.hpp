// Poisoning: how a lock records that a thread panicked while holding it.
//
// A lock makes a `Guard` right after taking its OS lock, which notes whether the
// thread is already panicking, hands out what it protects through `Flag::wrap`
// (an error when poisoned), and calls `Flag::done(guard)` right before releasing it,
// which poisons the flag when the thread has started panicking since (a thread that
// was already panicking when it locked never poisons). From then on every
// acquisition reports `PoisonError`, which still carries the guard: the data stays
// reachable through `into_inner()`.
//
//   zorv::sync::LockResult<G>      Ok(guard) or Err(PoisonError<G>)
//   zorv::sync::TryLockResult<G>   Ok(guard) or Err(TryLockError<G>): Poisoned or WouldBlock
#pragma once

#include <atomic>
#include <utility>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/result.hpp"
#include "zorv/core/panicking.hpp"

namespace zorv::sys_common::poison {

// Whether the thread was already panicking when it took the lock.
struct Guard {
  bool panicking;
};

template <class T>
class PoisonError;
template <class T>
using LockResult = zorv::Result<T, PoisonError<T>>;

// The error of an acquisition of a poisoned lock, carrying what the acquisition
// produced (usually the guard). Debug: "PoisonError { inner: .. }" (the value is not
// shown). Display: "poisoned lock: another thread panicked while holding it".
template <class T>
class PoisonError {
 public:
  explicit PoisonError(T value) : inner_(std::move(value)) {}
  PoisonError(PoisonError&&) = default;
  PoisonError& operator=(PoisonError&&) = default;

  T into_inner() && { return std::move(inner_); }
  const T& get_ref() const { return inner_; }
  T& get_mut() { return inner_; }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("PoisonError { inner: .. }"); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad("poisoned lock: another thread panicked while holding it"); }
  Str description() const { return "poisoned lock: another thread panicked while holding it"; }

 private:
  T inner_;
};

// The error of a non-blocking acquisition: the lock is poisoned (the guard is
// inside), or it is held elsewhere. Debug: "Poisoned(..)" / "WouldBlock". Display:
// the poison text, or "try_lock failed: the lock is held elsewhere".
template <class T>
class TryLockError {
 public:
  static TryLockError would_block() { return TryLockError(); }
  TryLockError(PoisonError<T> e) : poisoned_(Some(std::move(e))) {}
  TryLockError(TryLockError&&) = default;
  TryLockError& operator=(TryLockError&&) = default;

  bool is_would_block() const { return poisoned_.is_none(); }
  bool is_poisoned() const { return poisoned_.is_some(); }
  // The poison error; panics if this is WouldBlock.
  PoisonError<T> into_poisoned(panic::Location loc = panic::Location::caller()) && {
    return std::move(poisoned_).unwrap(loc);
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (poisoned_.is_none()) return f.write_str("WouldBlock");
    return f.write_str("Poisoned(..)");
  }
  fmt::Result fmt_display(fmt::Formatter& f) const {
    if (poisoned_.is_none()) return f.pad("try_lock failed: the lock is held elsewhere");
    return poisoned_->fmt_display(f);
  }
  Str description() const {
    if (poisoned_.is_none()) return "try_lock failed: the lock is held elsewhere";
    return poisoned_->description();
  }

 private:
  TryLockError() = default;
  Option<PoisonError<T>> poisoned_;
};

template <class T>
using TryLockResult = zorv::Result<T, TryLockError<T>>;

// The guard of `r` whether or not the lock is poisoned: for the library's own locks,
// whose data stays usable after a holder panicked.
template <class G>
G ignore_poison(LockResult<G>&& r) {
  if (r.is_ok()) return std::move(r).unwrap();
  return std::move(r.error()).into_inner();
}

// The result of a lock that was taken by trying: a poisoned lock stays an error.
template <class G>
TryLockResult<G> from_lock_result(LockResult<G>&& r) {
  if (r.is_ok()) return Ok(std::move(r.value()));
  return Err(TryLockError<G>(std::move(r.error())));
}

// The poison flag of one lock: false until a thread panics while holding the lock.
class Flag {
 public:
  constexpr Flag() = default;
  // Moving a lock carries its flag along.
  Flag(Flag&& o) noexcept : failed_(o.failed_.load(std::memory_order_relaxed)) {}

  // `value` (a lock guard, the data, ...), inside `PoisonError` when poisoned.
  template <class G>
  LockResult<G> wrap(G&& value) const {
    if (failed_.load(std::memory_order_relaxed)) [[unlikely]]
      return Err(PoisonError<G>(std::move(value)));
    return Ok(std::move(value));
  }
  // Right before the OS lock is released.
  void done(const Guard& g) {
    // The thread-wide test first: it is the one that is almost always false.
    if (thread::panicking() && !g.panicking) [[unlikely]]
      failed_.store(true, std::memory_order_relaxed);
  }
  bool get() const { return failed_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> failed_{false};
};

}  // namespace zorv::sys_common::poison
