// A thin wrapper over `pthread_rwlock_t` that turns the C library's silent
// self-deadlocks into panics: a thread that holds the write lock and asks for it
// again, or for a read lock, panics ("rwlock write lock would result in deadlock",
// "rwlock read lock would result in deadlock"); a reader limit reached panics with
// "rwlock maximum reader count exceeded". A request the C library granted is
// released before such a panic. Used in place (must not move while in use).
#pragma once

#include <pthread.h>

#include <atomic>

#include "zorv/core/types.hpp"

namespace zorv::sys::unix_::rwlock {

class RWLock {
 public:
  // Every field zero: the static initializer.
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;
  RWLock& operator=(const RWLock&) = delete;

  ZORV_API void read();
  ZORV_API void write();
  // The non-blocking forms: true when the lock was taken. A request that would
  // deadlock on the holder's own write lock is refused (false).
  ZORV_API bool try_read();
  ZORV_API bool try_write();
  void read_unlock() {
    num_readers_.fetch_sub(1, std::memory_order_relaxed);
    (void)pthread_rwlock_unlock(&inner_);
  }
  void write_unlock() {
    write_locked_ = false;
    (void)pthread_rwlock_unlock(&inner_);
  }
  void destroy() { (void)pthread_rwlock_destroy(&inner_); }

 private:
  pthread_rwlock_t inner_ = PTHREAD_RWLOCK_INITIALIZER;
  // The read locks currently held through this object.
  std::atomic<usize> num_readers_{0};
  // Whether the write lock is held; touched only by a thread holding the OS lock.
  bool write_locked_ = false;
};

}  // namespace zorv::sys::unix_::rwlock
