// POSIX thread-specific-data keys, the operating system's per-thread slots.
#pragma once

#include <pthread.h>

#include "zorv/core/types.hpp"

namespace zorv::sys::unix_::thread_local_key {

using Key = pthread_key_t;
using Dtor = void (*)(void*);

// A new key whose destructor `dtor` (may be null) runs at thread exit on each
// thread's non-null value. Panics with the equality assertion (left: the returned
// code, right: 0) if the C library refuses.
ZORV_API Key create(Dtor dtor);
inline void set(Key key, void* value) { (void)pthread_setspecific(key, value); }
inline void* get(Key key) { return pthread_getspecific(key); }
inline void destroy(Key key) { (void)pthread_key_delete(key); }
// Key creation needs no lock on this platform.
constexpr bool requires_synchronized_create() { return false; }

}  // namespace zorv::sys::unix_::thread_local_key
