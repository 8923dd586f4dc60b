// Thin wrappers over `pthread_mutex_t`, used in place: they must not move once in
// use. `Mutex` is the plain (non-recursive) mutex, `ReentrantMutex` the recursive one
// (created zeroed, made recursive by `init`).
#pragma once

#include <pthread.h>

#include "zorv/core/types.hpp"

namespace zorv::sys::unix_::mutex {

class Mutex {
 public:
  // The static initializer; usable as is for a static mutex.
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Makes this a `PTHREAD_MUTEX_NORMAL` mutex (in its final place). Panics through
  // `Result::unwrap` with the `io::Error` of a failing pthread call.
  ZORV_API void init();
  void lock() { (void)pthread_mutex_lock(&inner_); }
  void unlock() { (void)pthread_mutex_unlock(&inner_); }
  bool try_lock() { return pthread_mutex_trylock(&inner_) == 0; }
  void destroy() { (void)pthread_mutex_destroy(&inner_); }
  pthread_mutex_t* raw() { return &inner_; }

 private:
  pthread_mutex_t inner_ = PTHREAD_MUTEX_INITIALIZER;
};

class ReentrantMutex {
 public:
  // Zero bytes; `init` must run once, in the final place, before the first lock.
  constexpr ReentrantMutex() = default;
  static constexpr ReentrantMutex uninitialized() { return ReentrantMutex(); }
  ReentrantMutex(const ReentrantMutex&) = delete;
  ReentrantMutex& operator=(const ReentrantMutex&) = delete;

  // Makes this a `PTHREAD_MUTEX_RECURSIVE` mutex; panics as `Mutex::init` does.
  ZORV_API void init();
  void lock() { (void)pthread_mutex_lock(&inner_); }
  void unlock() { (void)pthread_mutex_unlock(&inner_); }
  bool try_lock() { return pthread_mutex_trylock(&inner_) == 0; }
  void destroy() { (void)pthread_mutex_destroy(&inner_); }

 private:
  pthread_mutex_t inner_ = {};
};

// Owns an initialized `pthread_mutexattr_t` for the duration of an `init`.
class PthreadMutexAttr {
 public:
  explicit PthreadMutexAttr(pthread_mutexattr_t* attr) : attr_(attr) {}
  PthreadMutexAttr(const PthreadMutexAttr&) = delete;
  PthreadMutexAttr& operator=(const PthreadMutexAttr&) = delete;
  ~PthreadMutexAttr() { (void)pthread_mutexattr_destroy(attr_); }

 private:
  pthread_mutexattr_t* attr_;
};

}  // namespace zorv::sys::unix_::mutex
