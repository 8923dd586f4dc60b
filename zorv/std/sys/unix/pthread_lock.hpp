// A scope guard for a statically initialised POSIX mutex, for the few process-wide
// locks of the runtime that must work before anything else is set up (the argument
// lock, the at-exit lock). Lock and unlock of a valid default mutex cannot fail.
#pragma once

#include <pthread.h>

namespace zorv::sys::unix {

class PthreadLockGuard {
 public:
  explicit PthreadLockGuard(pthread_mutex_t& m) : m_(&m) { pthread_mutex_lock(m_); }
  ~PthreadLockGuard() { pthread_mutex_unlock(m_); }
  PthreadLockGuard(const PthreadLockGuard&) = delete;
  PthreadLockGuard& operator=(const PthreadLockGuard&) = delete;

 private:
  pthread_mutex_t* m_;
};

}  // namespace zorv::sys::unix
