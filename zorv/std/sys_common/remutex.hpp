// `ReentrantMutex<T>`: a recursive mutex protecting a value, for the standard
// streams. The thread that holds it may lock it again; each lock needs its own
// unlock (its guard's destruction). Guards give shared (read-only) access to the
// value. There is no poisoning.
//
// It must not move once `init` has run: create it with the constant constructor in
// its final (static) place, then `init` it once before the first lock.
#pragma once

#include <utility>

#include "zorv/core/option.hpp"
#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys_common::remutex {

template <class T>
class ReentrantMutexGuard;

template <class T>
class ReentrantMutex {
 public:
  constexpr explicit ReentrantMutex(T value) : data_(std::move(value)) {}
  ReentrantMutex(const ReentrantMutex&) = delete;
  ReentrantMutex& operator=(const ReentrantMutex&) = delete;

  // Makes the mutex recursive; once, before the first lock, in the final place.
  void init() { inner_.init(); }
  [[nodiscard]] ReentrantMutexGuard<T> lock() {
    inner_.lock();
    return ReentrantMutexGuard<T>(this);
  }
  [[nodiscard]] Option<ReentrantMutexGuard<T>> try_lock() {
    if (!inner_.try_lock()) return None;
    return Some(ReentrantMutexGuard<T>(this));
  }
  // Destroys the OS mutex, for an owner that disposes of one; no guard may be alive.
  void destroy() { inner_.destroy(); }

 private:
  friend class ReentrantMutexGuard<T>;
  sys::unix_::mutex::ReentrantMutex inner_;
  T data_;
};

template <class T>
class [[nodiscard]] ReentrantMutexGuard {
 public:
  ReentrantMutexGuard(ReentrantMutexGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  ReentrantMutexGuard(const ReentrantMutexGuard&) = delete;
  ReentrantMutexGuard& operator=(const ReentrantMutexGuard&) = delete;
  ~ReentrantMutexGuard() {
    if (lock_ != nullptr) lock_->inner_.unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class ReentrantMutex<T>;
  explicit ReentrantMutexGuard(ReentrantMutex<T>* m) : lock_(m) {}
  ReentrantMutex<T>* lock_;
};

}  // namespace zorv::sys_common::remutex
