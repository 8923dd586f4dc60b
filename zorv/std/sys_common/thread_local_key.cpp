#include "zorv/std/sys_common/thread_local_key.hpp"

#include "zorv/std/sys_common/util.hpp"

namespace zorv::sys_common::thread_local_key {

// The OS key type (this namespace's own `Key` is the owning wrapper).
using OsKey = sys::unix_::thread_local_key::Key;

struct StaticKeyAccess {
  static std::atomic<usize>& word(StaticKey& k) { return k.key_; }
  static Dtor dtor(const StaticKey& k) { return k.dtor_; }
};

OsKey StaticKey::lazy_init() {
  return internal::lazy_init_with(*this, &sys::unix_::thread_local_key::create, &sys::unix_::thread_local_key::destroy);
}

namespace internal {
OsKey lazy_init_with(StaticKey& sk, CreateFn create, DestroyFn destroy) {
  Dtor dtor = StaticKeyAccess::dtor(sk);
  // 0 is the "not created" mark, so a key numbered 0 cannot be stored: make another
  // one while 0 is still held (so it cannot come back), then give 0 up.
  OsKey key1 = create(dtor);
  OsKey key;
  if (key1 != 0) {
    key = key1;
  } else {
    OsKey key2 = create(dtor);
    destroy(key1);
    if (key2 == 0) util::abort("assertion failed: key != 0");
    key = key2;
  }
  usize expected = 0;
  if (StaticKeyAccess::word(sk).compare_exchange_strong(expected, usize(key), std::memory_order_seq_cst)) return key;
  // Another thread created it first: use its key and give ours up.
  destroy(key);
  return OsKey(expected);
}
}  // namespace internal

}  // namespace zorv::sys_common::thread_local_key
