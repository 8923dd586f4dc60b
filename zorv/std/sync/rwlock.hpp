// `RwLock<T>`: a reader-writer lock protecting a value of type T, with poisoning.
//
//   zorv::sync::RwLock<Config> config(Config{});
//   { auto r = config.read().unwrap();  use(r->field); }     // shared, many at once
//   { auto w = config.write().unwrap(); w->field = 3; }      // exclusive
//
// `read()` and `write()` block; `try_read()` and `try_write()` fail with WouldBlock
// instead. A writer guard released while its thread is panicking poisons the lock;
// readers never poison. Acquisitions of a poisoned lock return `PoisonError`
// carrying a working guard.
//
// Re-entry that would deadlock panics instead: a thread holding the write lock that
// asks for a read lock panics with "rwlock read lock would result in deadlock", one
// that asks for the write lock again with "rwlock write lock would result in
// deadlock". A thread may hold several read locks. (A thread holding a read lock
// must not ask for the write lock: the C library gives no way to detect that wait.)
//
// Debug: "RwLock { data: <T's Debug>, poisoned: false, .. }", "<locked>" in place of
// the data while a writer holds it.
#pragma once

#include "zorv/std/sync/poison.hpp"
#include "zorv/std/sys_common/rwlock.hpp"

namespace zorv::sync {

template <class T>
class RwLockReadGuard;
template <class T>
class RwLockWriteGuard;

template <class T>
class RwLock {
 public:
  explicit RwLock(T value) : data_(std::move(value)) {}
  RwLock()
    requires std::is_default_constructible_v<T>
      : data_() {}
  // Moves the lock with its value; the source must not be locked and is unusable
  // afterwards.
  RwLock(RwLock&& o) noexcept(std::is_nothrow_move_constructible_v<T>)
      : inner_(std::move(o.inner_)), poison_(std::move(o.poison_)), data_(std::move(o.data_)) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  LockResult<RwLockReadGuard<T>> read() const {
    inner_.read();
    return read_result();
  }
  TryLockResult<RwLockReadGuard<T>> try_read() const {
    if (!inner_.try_read()) return Err(TryLockError<RwLockReadGuard<T>>::would_block());
    return sys_common::poison::from_lock_result(read_result());
  }
  LockResult<RwLockWriteGuard<T>> write() const {
    inner_.write();
    return write_result();
  }
  TryLockResult<RwLockWriteGuard<T>> try_write() const {
    if (!inner_.try_write()) return Err(TryLockError<RwLockWriteGuard<T>>::would_block());
    return sys_common::poison::from_lock_result(write_result());
  }
  bool is_poisoned() const { return poison_.get(); }
  LockResult<T> into_inner() && { return poison_.wrap(std::move(data_)); }
  LockResult<T*> get_mut() { return poison_.wrap(&data_); }

  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, T>
  {
    fmt::DebugStruct d = f.debug_struct("RwLock");
    TryLockResult<RwLockReadGuard<T>> r = try_read();
    if (r.is_ok() || r.error().is_poisoned()) d.field("data", data_);
    else d.field("data", internal::LockedPlaceholder{});
    d.field("poisoned", poison_.get());
    return d.finish_non_exhaustive();
  }

 private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;
  LockResult<RwLockReadGuard<T>> read_result() const {
    return poison_.wrap(RwLockReadGuard<T>(this));
  }
  LockResult<RwLockWriteGuard<T>> write_result() const {
    return poison_.wrap(RwLockWriteGuard<T>(this, sys_common::poison::Guard{thread::panicking()}));
  }

  sys_common::rwlock::MovableRWLock inner_;
  mutable sys_common::poison::Flag poison_;
  mutable T data_;
};

// Shared access to the value of a read-locked `RwLock`; releases when destroyed.
template <class T>
class [[nodiscard]] RwLockReadGuard {
 public:
  RwLockReadGuard(RwLockReadGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  RwLockReadGuard& operator=(const RwLockReadGuard&) = delete;
  ~RwLockReadGuard() {
    if (lock_ != nullptr) lock_->inner_.read_unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, T>
  {
    return fmt::Debug<T>::fmt(lock_->data_, f);
  }

 private:
  friend class RwLock<T>;
  explicit RwLockReadGuard(const RwLock<T>* lock) : lock_(lock) {}
  const RwLock<T>* lock_;
};

// Exclusive access to the value of a write-locked `RwLock`; releases when destroyed.
template <class T>
class [[nodiscard]] RwLockWriteGuard {
 public:
  RwLockWriteGuard(RwLockWriteGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) { o.lock_ = nullptr; }
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  RwLockWriteGuard& operator=(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() {
    if (lock_ != nullptr) {
      lock_->poison_.done(poison_);
      lock_->inner_.write_unlock();
    }
  }
  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, T>
  {
    return fmt::Debug<T>::fmt(lock_->data_, f);
  }

 private:
  friend class RwLock<T>;
  RwLockWriteGuard(const RwLock<T>* lock, sys_common::poison::Guard g) : lock_(lock), poison_(g) {}
  const RwLock<T>* lock_;
  sys_common::poison::Guard poison_;
};

}  // namespace zorv::sync
