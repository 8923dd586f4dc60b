// `Mutex<T>`: a mutual-exclusion lock protecting a value of type T, with poisoning.
//
//   zorv::sync::Mutex<zorv::u64> counter(0);
//   {
//     auto guard = counter.lock().unwrap();   // MutexGuard<u64>; panics if poisoned
//     *guard += 1;
//   }                                         // unlocked here
//
// `lock()` blocks until the lock is free and returns a `LockResult`: the guard, or,
// when a thread panicked while holding the lock, a `PoisonError` that still carries a
// working guard (`std::move(r.error()).into_inner()`). `try_lock()` does not block:
// it fails with `TryLockError` (WouldBlock or Poisoned). Locking is allowed through a
// `const Mutex&` (a lock shared by reference or through `Arc`).
//
// The OS mutex (`PTHREAD_MUTEX_NORMAL`) lives in a cache-line block of its own that
// the Mutex owns. A Mutex nobody holds may be moved (into an `Arc`, or as an element
// of a growing `Vec`): the OS mutex keeps its address, so a `Condvar` used with it
// stays bound to it. It is never copied. It is not re-entrant: locking again from the thread that holds it
// deadlocks. A guard released while its thread is panicking (and was not when it
// locked) poisons the mutex.
//
// Debug: "Mutex { data: <T's Debug>, poisoned: false, .. }", with "<locked>" in
// place of the data while the lock is held elsewhere.
#pragma once

#include "zorv/std/sync/poison.hpp"
#include "zorv/std/sys_common/mutex.hpp"

namespace zorv::sync {

class Condvar;
template <class T>
class MutexGuard;

template <class T>
class Mutex {
 public:
  explicit Mutex(T value) : data_(std::move(value)) {}
  Mutex()
    requires std::is_default_constructible_v<T>
      : data_() {}
  // Moves the value, the poison state and the OS mutex itself (which keeps its
  // address, so a condition variable used with the source stays bound to the
  // destination). The source must not be locked and is unusable afterwards.
  Mutex(Mutex&& o) : inner_(std::move(o.inner_)), poison_(std::move(o.poison_)), data_(std::move(o.data_)) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Blocks until the lock is taken.
  LockResult<MutexGuard<T>> lock() const {
    inner_.raw_lock();
    return MutexGuard<T>::make(this);
  }
  // Takes the lock if it is free; fails with WouldBlock otherwise.
  TryLockResult<MutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
    return sys_common::poison::from_lock_result(MutexGuard<T>::make(this));
  }
  bool is_poisoned() const { return poison_.get(); }
  // The value, moved out (the mutex keeps a moved-from value); poisoned or not.
  LockResult<T> into_inner() && { return poison_.wrap(std::move(data_)); }
  // Direct access for the sole owner: no locking takes place.
  LockResult<T*> get_mut() { return poison_.wrap(&data_); }

  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, T>
  {
    fmt::DebugStruct d = f.debug_struct("Mutex");
    TryLockResult<MutexGuard<T>> r = try_lock();
    if (r.is_ok() || r.error().is_poisoned()) d.field("data", data_);
    else d.field("data", internal::LockedPlaceholder{});
    d.field("poisoned", poison_.get());
    return d.finish_non_exhaustive();
  }

 private:
  friend class MutexGuard<T>;
  friend class Condvar;
  sys_common::mutex::MovableMutex inner_;
  mutable sys_common::poison::Flag poison_;
  mutable T data_;
};

// Exclusive access to the value of a locked `Mutex`; unlocks when destroyed.
template <class T>
class [[nodiscard]] MutexGuard {
 public:
  MutexGuard(MutexGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) { o.lock_ = nullptr; }
  // Releases the lock this guard holds (if any) and takes over `o`'s.
  MutexGuard& operator=(MutexGuard&& o) noexcept {
    if (this != &o) {
      release();
      lock_ = o.lock_;
      poison_ = o.poison_;
      o.lock_ = nullptr;
    }
    return *this;
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() { release(); }

  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, T>
  {
    return fmt::Debug<T>::fmt(lock_->data_, f);
  }
  fmt::Result fmt_display(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Display, T>
  {
    return fmt::Display<T>::fmt(lock_->data_, f);
  }

 private:
  friend class Mutex<T>;
  friend class Condvar;
  MutexGuard(const Mutex<T>* lock, sys_common::poison::Guard g) : lock_(lock), poison_(g) {}
  // The guard of a lock just taken, as an error when the mutex is poisoned.
  static LockResult<MutexGuard> make(const Mutex<T>* lock) {
    return lock->poison_.wrap(MutexGuard(lock, sys_common::poison::Guard{thread::panicking()}));
  }

  void release() {
    if (lock_ != nullptr) {
      lock_->poison_.done(poison_);
      lock_->inner_.raw_unlock();
      lock_ = nullptr;
    }
  }

  const Mutex<T>* lock_;
  sys_common::poison::Guard poison_;
};

}  // namespace zorv::sync
