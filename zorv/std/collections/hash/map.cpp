#include "zorv/std/collections/hash/map.hpp"

#include "zorv/std/sys/unix/rand.hpp"
#include "zorv/std/thread/local.hpp"

namespace zorv::collections::hash::map {

namespace {
// This thread's key pair. Trivially destructible: no thread-exit destructor is
// registered, and the pair stays readable for the thread's whole life.
struct Keys {
  u64 k0;
  u64 k1;
};

Keys draw_keys() {
  auto [k0, k1] = sys::unix_::rand::hashmap_random_keys();
  return Keys{k0, k1};
}
}  // namespace

ZORV_THREAD_LOCAL(Keys, KEYS, draw_keys());

RandomState::RandomState() {
  KEYS.with([this](Keys& keys) {
    k0_ = keys.k0;
    k1_ = keys.k1;
    // Each table of a thread gets different keys without another random request.
    keys.k0 += 1;
  });
}

}  // namespace zorv::collections::hash::map
