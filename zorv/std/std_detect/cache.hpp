// The process-wide cache of detected CPU features: two atomic 64-bit words, both 0
// until the first test fills them. Bit 63 of each word marks it as filled; word 0
// holds features 0 to 62 in its low bits, bit 0 of word 1 feature 63 (unused with the
// 49 features of today). Any thread may fill the cache; racing threads store the same
// values, so readers need no lock.
#pragma once

#include <atomic>

#include "zorv/core/types.hpp"

namespace zorv::std_detect::detect::cache {

// A feature set: bit i means feature i is present.
struct Initializer {
  u64 bits = 0;

  // The empty set.
  static constexpr Initializer default_() { return Initializer{}; }
  constexpr bool test(u32 bit) const { return bit < 64 && ((bits >> bit) & 1) != 0; }
  constexpr void set(u32 bit) { bits |= u64(1) << bit; }
  constexpr void unset(u32 bit) { bits &= ~(u64(1) << bit); }
  friend constexpr bool operator==(Initializer, Initializer) = default;
};

// The two cache words as stored.
struct CacheWords {
  u64 words[2];
};

// The initialised mark of a cache word.
inline constexpr u64 INITIALIZED_BIT = u64(1) << 63;
// Feature bits per cache word.
inline constexpr u32 BITS_PER_WORD = 63;

// The cache words that hold the set `f`: each with its initialised mark.
constexpr CacheWords encode(Initializer f) {
  return CacheWords{{f.bits | INITIALIZED_BIT, (f.bits >> BITS_PER_WORD) | INITIALIZED_BIT}};
}
// Whether feature bit `bit` is set, given the cache word that holds it
// (word bit / 63).
constexpr bool test_word(u64 word, u32 bit) { return ((word >> (bit % BITS_PER_WORD)) & 1) != 0; }

extern ZORV_API std::atomic<u64> CACHE[2];

// Detects the features of the running processor, stores both cache words and returns
// them.
ZORV_API CacheWords detect_and_initialize();

// Whether feature bit `bit` is set, detecting on first use.
inline bool test(u32 bit) {
  u32 word = bit / BITS_PER_WORD;
  u64 cached = CACHE[word].load(std::memory_order_relaxed);
  if (cached == 0) [[unlikely]]
    cached = detect_and_initialize().words[word];
  return test_word(cached, bit);
}

}  // namespace zorv::std_detect::detect::cache
