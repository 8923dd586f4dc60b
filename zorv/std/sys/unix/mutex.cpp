#include "zorv/std/sys/unix/mutex.hpp"

#include "zorv/std/sys/unix/cvt.hpp"

namespace zorv::sys::unix_::mutex {

// The attribute object is destroyed on every path, also when a later call panics.
void Mutex::init() {
  pthread_mutexattr_t attr;
  cvt_nz(pthread_mutexattr_init(&attr)).unwrap();
  PthreadMutexAttr guard(&attr);
  cvt_nz(pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_NORMAL)).unwrap();
  cvt_nz(pthread_mutex_init(&inner_, &attr)).unwrap();
}

void ReentrantMutex::init() {
  pthread_mutexattr_t attr;
  cvt_nz(pthread_mutexattr_init(&attr)).unwrap();
  PthreadMutexAttr guard(&attr);
  cvt_nz(pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE)).unwrap();
  cvt_nz(pthread_mutex_init(&inner_, &attr)).unwrap();
}

}  // namespace zorv::sys::unix_::mutex
