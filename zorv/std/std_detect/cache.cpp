/*
 * Fills both cache words from one detection run; relaxed stores suffice because each word carries
 * its own filled mark and is read alone.
 */
#include "zorv/std/std_detect/cache.hpp"

#include "zorv/std/std_detect/os.hpp"

namespace zorv::std_detect::detect::cache {

std::atomic<u64> CACHE[2] = {0, 0};

CacheWords detect_and_initialize() {
  CacheWords stored = encode(os::detect_features());
  CACHE[0].store(stored.words[0], std::memory_order_relaxed);
  CACHE[1].store(stored.words[1], std::memory_order_relaxed);
  return stored;
}

}  // namespace zorv::std_detect::detect::cache
