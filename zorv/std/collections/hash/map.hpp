// Keyed hashing for hash tables: `DefaultHasher`, `RandomState` (the random keys), and
// `zorv::hash::StdHash`, the adapter that lets `std::unordered_map` and
// `std::unordered_set` hash with them.
//
//   std::unordered_map<zorv::String, int, zorv::hash::StdHash<zorv::String>> counts;
//   counts[zorv::String::from("apple")] += 1;
//
//   zorv::collections::hash::map::RandomState s;        // fresh keys for one table
//   zorv::u64 h = s.hash_one(zorv::Str("apple"));
//
// The hash is SipHash-1-3 keyed with two 64-bit random keys, so a program's tables
// resist keys chosen to collide. The keys come from the kernel once per thread (the
// first `RandomState` a thread makes draws them; see zorv/std/sys/unix/rand.hpp) and
// every later `RandomState` of that thread derives its keys from that pair without a
// system call. `DefaultHasher()` uses keys 0 and 0 and costs no system call at all:
// the same bytes give the same digest in every process.
//
// This header also gives the std layer's types their `Hash` (OS strings, instants,
// system times, paths, socket addresses), so including it (or the prelude) is how a
// program sees every hashable library type; zorv/core/hash/hash.hpp says how a
// program's own types take part.
#pragma once

#include <cstddef>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/hash/hash.hpp"
#include "zorv/core/hash/sip.hpp"
#include "zorv/std/collections/hash/impls.hpp"

namespace zorv::collections::hash::map {

// The hasher of hash tables: a `SipHasher13` (its `write`, integer writes and
// `finish`) under its own name. `finish` gives the digest of everything written so
// far and leaves the hasher unchanged. Debug: "DefaultHasher(SipHasher13 { .. })".
class DefaultHasher : public zorv::hash::sip::SipHasher13 {
 public:
  // Keys 0 and 0: nothing hashed yet, the state words equal to SipHash's constants.
  // No system call.
  constexpr DefaultHasher() = default;

  const zorv::hash::sip::SipHasher13& as_sip() const { return *this; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("DefaultHasher").field(as_sip()).finish(); }

 private:
  friend class RandomState;
  constexpr DefaultHasher(u64 k0, u64 k1) : SipHasher13(k0, k1) {}
};

// The keys of one hash table; builds the `DefaultHasher`s that hash its keys.
// Copies share the keys (and so hash alike). Debug: "RandomState { .. }".
class RandomState {
 public:
  // Keys derived from this thread's random pair: the first `RandomState` of a thread
  // draws the pair from the kernel (panicking as `rand::imp::fill_bytes` does when
  // no random source works); each construction then advances the pair, so two
  // tables of one thread have different keys and iteration orders.
  ZORV_API RandomState();

  // A fresh hasher with these keys.
  DefaultHasher build_hasher() const { return DefaultHasher(k0_, k1_); }

  // The digest of `value` hashed alone with these keys.
  template <class T>
    requires zorv::hash::Hashable<T>
  u64 hash_one(const T& value) const {
    DefaultHasher h = build_hasher();
    zorv::hash::hash(value, h);
    return h.finish();
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("RandomState").finish_non_exhaustive(); }

 private:
  u64 k0_;
  u64 k1_;
};

}  // namespace zorv::collections::hash::map

namespace zorv::hash {

using collections::hash::map::DefaultHasher;
using collections::hash::map::RandomState;

// The hash function object of `std::unordered_map<K, V, StdHash<K>>` (and of the
// unordered sets and multimaps): hashes a `T` with `zorv::hash::hash` into a
// `DefaultHasher` of its own `RandomState`, so every table has its own keys (drawn
// when the table is constructed; copies of a table keep them). Throws nothing; a
// panic of a `Hash` implementation unwinds through the table.
template <class T = void>
class StdHash {
 public:
  StdHash() = default;
  explicit StdHash(const RandomState& state) : state_(state) {}

  std::size_t operator()(const T& value) const
    requires Hashable<T>
  {
    return std::size_t(state_.hash_one(value));
  }

  const RandomState& state() const { return state_; }

 private:
  RandomState state_;
};

// The transparent form: hashes any hashable argument, so a table keyed by `String`
// and compared by `std::equal_to<>` can be searched with a `Str` or a
// `std::string_view` (text hashes alike whatever its type).
template <>
class StdHash<void> {
 public:
  using is_transparent = void;

  StdHash() = default;
  explicit StdHash(const RandomState& state) : state_(state) {}

  template <class U>
    requires Hashable<U>
  std::size_t operator()(const U& value) const {
    return std::size_t(state_.hash_one(value));
  }

  const RandomState& state() const { return state_; }

 private:
  RandomState state_;
};

}  // namespace zorv::hash
