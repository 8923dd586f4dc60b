/*
 * Creates per-thread slot keys; a nonzero pthread code panics, so callers never see it.
 */
#include "zorv/std/sys/unix/thread_local_key.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::sys::unix_::thread_local_key {

Key create(Dtor dtor) {
  Key key;
  int r = pthread_key_create(&key, dtor);
  ZORV_ASSERT_EQ(r, 0);
  return key;
}

}  // namespace zorv::sys::unix_::thread_local_key
