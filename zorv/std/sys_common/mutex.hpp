// Mutexes without poisoning, for the library's own use and under the public locks.
//
//   MovableMutex   a plain mutex on the heap, so its owner may move while the OS
//                  mutex stays put; destroyed with its owner.
//   StaticMutex    a plain mutex in static storage with the static initializer:
//                  never initialized further, never destroyed.
//
//   constinit zorv::sys_common::mutex::StaticMutex LOCK;
//   { auto guard = LOCK.lock(); ... }     // unlocked when `guard` goes
//
// Neither is re-entrant: locking again from the thread that holds it deadlocks.
#pragma once

#include "zorv/alloc/boxed.hpp"
#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys_common::mutex {

class MovableMutex {
 public:
  // Allocates and initializes the OS mutex (`PTHREAD_MUTEX_NORMAL`).
  MovableMutex() : inner_(Box<sys::unix::mutex::Mutex>::make()) { inner_->init(); }
  MovableMutex(MovableMutex&&) noexcept = default;
  MovableMutex& operator=(MovableMutex&& o) noexcept {
    if (this != &o) {
      release();
      inner_ = std::move(o.inner_);
    }
    return *this;
  }
  ~MovableMutex() { release(); }

  sys::unix::mutex::Mutex& raw() const { return *inner_; }
  void raw_lock() const { inner_->lock(); }
  bool try_lock() const { return inner_->try_lock(); }
  void raw_unlock() const { inner_->unlock(); }

 private:
  void release() {
    if (inner_.get() != nullptr) inner_->destroy();
  }
  Box<sys::unix::mutex::Mutex> inner_;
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
  sys::unix::mutex::Mutex inner_;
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
