// Mutexes without poisoning, for the library's own use and under the public locks.
//
//   MovableMutex   a plain mutex in a heap block of its own, owned uniquely: the OS
//                  mutex keeps its address when the owner moves; destroyed and freed
//                  with its owner.
//   StaticMutex    a plain mutex in static storage with the static initializer:
//                  never initialized further, never destroyed.
//
//   constinit zorv::sys_common::mutex::StaticMutex LOCK;
//   { auto guard = LOCK.lock(); ... }     // unlocked when `guard` goes
//
// Neither is re-entrant: locking again from the thread that holds it deadlocks.
#pragma once

#include <new>

#include "zorv/alloc/alloc.hpp"
#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys_common::mutex {

class MovableMutex {
 public:
  // Allocates the OS mutex in a block of its own (one cache line, so that mutexes in
  // an array do not share lines) and makes it `PTHREAD_MUTEX_NORMAL`. The OS mutex
  // never moves: moving the owner moves the pointer, so a condition variable bound
  // to it still sees the same mutex.
  MovableMutex() : inner_(allocate()) { inner_->init(); }
  // The source is left without a mutex: it may only be destroyed.
  MovableMutex(MovableMutex&& o) noexcept : inner_(o.inner_) { o.inner_ = nullptr; }
  MovableMutex& operator=(MovableMutex&&) = delete;
  ~MovableMutex() {
    if (inner_ == nullptr) return;
    inner_->destroy();
    inner_->~Mutex();
    __zorv_dealloc(inner_, BLOCK, BLOCK);
  }

  sys::unix_::mutex::Mutex& raw() const { return *inner_; }
  void raw_lock() const { inner_->lock(); }
  bool try_lock() const { return inner_->try_lock(); }
  void raw_unlock() const { inner_->unlock(); }

 private:
  static constexpr usize BLOCK = 64;
  static_assert(sizeof(sys::unix_::mutex::Mutex) <= BLOCK);
  static sys::unix_::mutex::Mutex* allocate() {
    void* p = __zorv_alloc(BLOCK, BLOCK);
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::from_size_align_unchecked(BLOCK, BLOCK));
    return new (p) sys::unix_::mutex::Mutex();
  }
  sys::unix_::mutex::Mutex* inner_;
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
