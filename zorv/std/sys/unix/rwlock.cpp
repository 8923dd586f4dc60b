#include "zorv/std/sys/unix/rwlock.hpp"

#include <cerrno>

#include "zorv/core/panic/panic.hpp"

namespace zorv::sys::unix_::rwlock {

void RWLock::read() {
  int r = pthread_rwlock_rdlock(&inner_);
  if (r == EAGAIN) {
    panicking::panic("rwlock maximum reader count exceeded", panic::Location::caller());
  } else if (r == EDEADLK || (r == 0 && write_locked_)) {
    // A C library may grant a read lock to the thread holding the write lock; the
    // grant is given back before the panic.
    if (r == 0) (void)pthread_rwlock_unlock(&inner_);
    panicking::panic("rwlock read lock would result in deadlock", panic::Location::caller());
  } else {
    num_readers_.fetch_add(1, std::memory_order_relaxed);
  }
}

bool RWLock::try_read() {
  int r = pthread_rwlock_tryrdlock(&inner_);
  if (r != 0) return false;
  if (write_locked_) {
    (void)pthread_rwlock_unlock(&inner_);
    return false;
  }
  num_readers_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void RWLock::write() {
  int r = pthread_rwlock_wrlock(&inner_);
  // `write_locked_` may be read only when this thread got the OS lock.
  if (r == EDEADLK || (r == 0 && write_locked_) || num_readers_.load(std::memory_order_relaxed) != 0) {
    if (r == 0) (void)pthread_rwlock_unlock(&inner_);
    panicking::panic("rwlock write lock would result in deadlock", panic::Location::caller());
  }
  write_locked_ = true;
}

bool RWLock::try_write() {
  int r = pthread_rwlock_trywrlock(&inner_);
  if (r != 0) return false;
  if (write_locked_ || num_readers_.load(std::memory_order_relaxed) != 0) {
    (void)pthread_rwlock_unlock(&inner_);
    return false;
  }
  write_locked_ = true;
  return true;
}

}  // namespace zorv::sys::unix_::rwlock
