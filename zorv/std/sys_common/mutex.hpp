// Mutexes without poisoning, for the library's own use and under the public locks.
//
//   MovableMutex   a plain mutex held in place by its owner; moving the owner gives
//                  the destination a fresh OS mutex (an OS mutex itself never moves);
//                  destroyed with its owner.
//   StaticMutex    a plain mutex in static storage with the static initializer:
//                  never initialized further, never destroyed.
//
//   constinit zorv::sys_common::mutex::StaticMutex LOCK;
//   { auto guard = LOCK.lock(); ... }     // unlocked when `guard` goes
//
// Neither is re-entrant: locking again from the thread that holds it deadlocks.
#pragma once

#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys_common::mutex {

class MovableMutex {
 public:
  // Initializes the OS mutex (`PTHREAD_MUTEX_NORMAL`) in place.
  MovableMutex() { inner_.init(); }
  // A moved mutex is a new OS mutex at the new place (an OS mutex itself must not
  // move); the source must not be locked or waited on.
  MovableMutex(MovableMutex&&) : MovableMutex() {}
  MovableMutex& operator=(MovableMutex&&) = delete;
  ~MovableMutex() { inner_.destroy(); }

  sys::unix_::mutex::Mutex& raw() const { return inner_; }
  void raw_lock() const { inner_.lock(); }
  bool try_lock() const { return inner_.try_lock(); }
  void raw_unlock() const { inner_.unlock(); }

 private:
  mutable sys::unix_::mutex::Mutex inner_;
};

class StaticMutexGuard;

class StaticMutex {
 public:
  constexpr StaticMutex() = default;
  StaticMutex(const StaticMutex&) = delete;
  StaticMutex& operator=(const StaticMutex&) = delete;

  // Locks; the guard unlocks when destroyed.
  [[nodiscard]] inline StaticMutexGuard lock();

 private:
  friend class StaticMutexGuard;
  sys::unix_::mutex::Mutex inner_;
};

class [[nodiscard]] StaticMutexGuard {
 public:
  StaticMutexGuard(StaticMutexGuard&& o) noexcept : m_(o.m_) { o.m_ = nullptr; }
  StaticMutexGuard(const StaticMutexGuard&) = delete;
  StaticMutexGuard& operator=(const StaticMutexGuard&) = delete;
  ~StaticMutexGuard() {
    if (m_ != nullptr) m_->inner_.unlock();
  }

 private:
  friend class StaticMutex;
  explicit StaticMutexGuard(StaticMutex* m) : m_(m) {}
  StaticMutex* m_;
};

inline StaticMutexGuard StaticMutex::lock() {
  inner_.lock();
  return StaticMutexGuard(this);
}

}  // namespace zorv::sys_common::mutex
