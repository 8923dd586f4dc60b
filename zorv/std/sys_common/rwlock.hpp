// Read-write locks without poisoning, with the deadlock checks of the platform lock.
//
//   RWLock          in static storage, all zero, used in place
//   MovableRWLock   on the heap, so its owner may move
#pragma once

#include "zorv/alloc/boxed.hpp"
#include "zorv/std/sys/unix/rwlock.hpp"

namespace zorv::sys_common::rwlock {

class RWLock {
 public:
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;
  RWLock& operator=(const RWLock&) = delete;
  void read() { inner_.read(); }
  bool try_read() { return inner_.try_read(); }
  void write() { inner_.write(); }
  bool try_write() { return inner_.try_write(); }
  void read_unlock() { inner_.read_unlock(); }
  void write_unlock() { inner_.write_unlock(); }

 private:
  sys::unix_::rwlock::RWLock inner_;
};

class MovableRWLock {
 public:
  MovableRWLock() : inner_(Box<sys::unix_::rwlock::RWLock>::make()) {}
  MovableRWLock(MovableRWLock&&) noexcept = default;
  ~MovableRWLock() {
    if (inner_.get() != nullptr) inner_->destroy();
  }
  void read() const { inner_->read(); }
  bool try_read() const { return inner_->try_read(); }
  void write() const { inner_->write(); }
  bool try_write() const { return inner_->try_write(); }
  void read_unlock() const { inner_->read_unlock(); }
  void write_unlock() const { inner_->write_unlock(); }

 private:
  Box<sys::unix_::rwlock::RWLock> inner_;
};

}  // namespace zorv::sys_common::rwlock
