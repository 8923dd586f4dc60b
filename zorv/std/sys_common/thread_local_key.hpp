// Process-wide operating-system keys created on first use.
//
//   constinit zorv::sys_common::thread_local_key::StaticKey KEY(&my_dtor);
//   KEY.set(ptr);         // this thread's slot
//   void* p = KEY.get();
//
// A `StaticKey` holds the OS key in an atomic word, 0 meaning "not created yet".
// Threads that race to create it agree through a compare-and-exchange; the losers
// delete their own keys. The OS key is never deleted afterwards.
#pragma once

#include <atomic>

#include "zorv/std/sys/unix/thread_local_key.hpp"

namespace zorv::sys_common::thread_local_key {

using Dtor = sys::unix_::thread_local_key::Dtor;

class StaticKey {
 public:
  constexpr explicit StaticKey(Dtor dtor) : key_(0), dtor_(dtor) {}
  StaticKey(const StaticKey&) = delete;
  StaticKey& operator=(const StaticKey&) = delete;

  void* get() { return sys::unix_::thread_local_key::get(key()); }
  void set(void* value) { sys::unix_::thread_local_key::set(key(), value); }
  // The OS key, created on first use.
  sys::unix_::thread_local_key::Key key() {
    usize k = key_.load(std::memory_order_relaxed);
    if (k != 0) [[likely]]
      return sys::unix_::thread_local_key::Key(k);
    return lazy_init();
  }
  // Creates the OS key (a key numbered 0 is replaced: 0 means "not created"); returns
  // the key every thread uses from then on.
  ZORV_API sys::unix_::thread_local_key::Key lazy_init();

  // For tests: the raw word (0 until created).
  usize raw() const { return key_.load(std::memory_order_relaxed); }

 private:
  friend struct StaticKeyAccess;
  std::atomic<usize> key_;
  Dtor dtor_;
};

// An owned OS key. Its destructor does nothing: the OS key is never deleted.
class Key {
 public:
  explicit Key(Dtor dtor) : key_(sys::unix_::thread_local_key::create(dtor)) {}
  void* get() const { return sys::unix_::thread_local_key::get(key_); }
  void set(void* value) const { sys::unix_::thread_local_key::set(key_, value); }

 private:
  sys::unix_::thread_local_key::Key key_;
};

namespace internal {
// `StaticKey::lazy_init` with the key creation and deletion given, so tests can
// drive its handling of key 0.
using CreateFn = sys::unix_::thread_local_key::Key (*)(Dtor);
using DestroyFn = void (*)(sys::unix_::thread_local_key::Key);
sys::unix_::thread_local_key::Key lazy_init_with(StaticKey& key, CreateFn create, DestroyFn destroy);
}  // namespace internal

}  // namespace zorv::sys_common::thread_local_key
