// SipHash, the keyed hash of the library's hash tables, in its 1-3 and 2-4 variants.
//
//   zorv::hash::sip::SipHasher13 h(k0, k1);    // or SipHasher13() for keys 0 and 0
//   h.write(zorv::Slice<const zorv::u8>(bytes, n));
//   h.write_u64(x);                             // the same as writing x's 8 bytes
//   zorv::u64 digest = h.finish();              // the hasher is unchanged and may go on
//
// Writes stream: the digest depends only on the concatenation of all bytes written,
// not on how they were split between calls; an integer write is the write of its
// little-endian bytes (the machine's order). Message bytes are read as little-endian
// 64-bit words, as the SipHash standard says, so digests match the published test
// vectors. Nothing here allocates or calls the operating system; the whole hasher is
// inline, so hashing a short key compiles to straight-line code.
//
// `SipHasher13` (one compression round per 8-byte block, three finalisation rounds) is
// the hasher behind `collections::hash::map::DefaultHasher`; `SipHasher24` is the
// variant of the original paper, and `SipHasher` a wrapper around it.
#pragma once

#include <bit>
#include <cstring>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/types.hpp"

namespace zorv::hash::sip {

// The four words of the SipHash state. They are declared in the order v0, v2, v1, v3,
// which puts the two words each half-round combines next to each other.
// Debug: "State { v0: .., v2: .., v1: .., v3: .. }" in decimal.
struct State {
  u64 v0;
  u64 v2;
  u64 v1;
  u64 v3;

  friend constexpr bool operator==(const State&, const State&) = default;
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

namespace internal {
// One SipRound.
[[gnu::always_inline]] constexpr void sip_round(State& s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

// The little-endian word of the 8 bytes at `p`.
[[gnu::always_inline]] inline u64 load_u64_le(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The little-endian word of the `len` (< 8) bytes at `p`, zero-extended: at most one
// 4-byte, one 2-byte and one 1-byte load.
[[gnu::always_inline]] inline u64 load_partial_le(const u8* p, usize len) {
  u64 out = 0;
  usize i = 0;
  if (len & 4) {
    u32 v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    out = v;
    i = 4;
  }
  if (len & 2) {
    u16 v;
    std::memcpy(&v, p + i, 2);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    out |= u64(v) << (8 * i);
    i += 2;
  }
  if (len & 1) out |= u64(p[i]) << (8 * i);
  return out;
}

// The Debug form of a `Hasher`, out of line.
ZORV_API fmt::Result debug_hasher(fmt::Formatter& f, u64 k0, u64 k1, usize length, const State& state, u64 tail,
                                  usize ntail);
}  // namespace internal

// The round counts of SipHash-1-3. Debug: "Sip13Rounds".
struct Sip13Rounds {
  [[gnu::always_inline]] static constexpr void c_rounds(State& s) { internal::sip_round(s); }
  [[gnu::always_inline]] static constexpr void d_rounds(State& s) {
    internal::sip_round(s);
    internal::sip_round(s);
    internal::sip_round(s);
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sip13Rounds"); }
};

// The round counts of SipHash-2-4. Debug: "Sip24Rounds".
struct Sip24Rounds {
  [[gnu::always_inline]] static constexpr void c_rounds(State& s) {
    internal::sip_round(s);
    internal::sip_round(s);
  }
  [[gnu::always_inline]] static constexpr void d_rounds(State& s) {
    internal::sip_round(s);
    internal::sip_round(s);
    internal::sip_round(s);
    internal::sip_round(s);
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sip24Rounds"); }
};

// The streaming SipHash state for the round counts `S`: the keys, the number of bytes
// hashed so far, the state words, and up to 7 bytes not yet compressed (`tail`, with
// `ntail` the number of them). Copyable; copying forks the hash.
// Debug: "Hasher { k0: .., k1: .., length: .., state: State { .. }, tail: .., ntail: .. }".
template <class S>
class Hasher {
 public:
  // A hasher with keys `k0` and `k1` and nothing hashed yet.
  constexpr Hasher(u64 k0, u64 k1) : k0_(k0), k1_(k1) { reset(); }

  // Back to the state after construction (same keys, nothing hashed).
  constexpr void reset() {
    length_ = 0;
    state_.v0 = k0_ ^ 0x736f6d6570736575ull;
    state_.v1 = k1_ ^ 0x646f72616e646f6dull;
    state_.v2 = k0_ ^ 0x6c7967656e657261ull;
    state_.v3 = k1_ ^ 0x7465646279746573ull;
    tail_ = 0;
    ntail_ = 0;
  }

  // Feeds `len` bytes at `data`.
  [[gnu::always_inline]] void write(const void* data, usize len) {
    const u8* msg = static_cast<const u8*>(data);
    length_ += len;
    usize needed = 0;
    if (ntail_ != 0) {
      needed = 8 - ntail_;
      usize take = len < needed ? len : needed;
      tail_ |= internal::load_partial_le(msg, take) << (8 * ntail_);
      if (len < needed) {
        ntail_ += len;
        return;
      }
      compress(tail_);
      ntail_ = 0;
    }
    // The whole words, then what is left over becomes the tail. (Unrolled: the rounds
    // are one dependency chain, so this only trims the loop's own overhead.)
    usize rest = len - needed;
    usize left = rest & 7;
    usize end = needed + (rest - left);
#pragma GCC unroll 4
    for (usize i = needed; i < end; i += 8) compress(internal::load_u64_le(msg + i));
    tail_ = internal::load_partial_le(msg + end, left);
    ntail_ = left;
  }
  void write(Slice<const u8> bytes) { write(bytes.data(), bytes.len()); }

  // Integer writes: each is exactly the write of the value's little-endian bytes.
  [[gnu::always_inline]] void write_u8(u8 v) { short_write(v, 1); }
  [[gnu::always_inline]] void write_u16(u16 v) { short_write(v, 2); }
  [[gnu::always_inline]] void write_u32(u32 v) { short_write(v, 4); }
  [[gnu::always_inline]] void write_u64(u64 v) { short_write(v, 8); }
  [[gnu::always_inline]] void write_u128(u128 v) {
    short_write(u64(v), 8);
    short_write(u64(v >> 64), 8);
  }
  [[gnu::always_inline]] void write_usize(usize v) { short_write(u64(v), sizeof(usize)); }
  void write_i8(i8 v) { write_u8(u8(v)); }
  void write_i16(i16 v) { write_u16(u16(v)); }
  void write_i32(i32 v) { write_u32(u32(v)); }
  void write_i64(i64 v) { write_u64(u64(v)); }
  void write_i128(i128 v) { write_u128(u128(v)); }
  void write_isize(isize v) { write_usize(usize(v)); }

  // The 64-bit digest of everything written so far. Does not change the hasher.
  [[gnu::always_inline]] constexpr u64 finish() const {
    State s = state_;
    u64 b = (u64(length_ & 0xff) << 56) | tail_;
    s.v3 ^= b;
    S::c_rounds(s);
    s.v0 ^= b;
    s.v2 ^= 0xff;
    S::d_rounds(s);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

  constexpr u64 k0() const { return k0_; }
  constexpr u64 k1() const { return k1_; }
  // Bytes written so far.
  constexpr usize length() const { return length_; }
  constexpr const State& state() const { return state_; }
  constexpr u64 tail() const { return tail_; }
  constexpr usize ntail() const { return ntail_; }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return internal::debug_hasher(f, k0_, k1_, length_, state_, tail_, ntail_);
  }

 private:
  [[gnu::always_inline]] constexpr void compress(u64 m) {
    state_.v3 ^= m;
    S::c_rounds(state_);
    state_.v0 ^= m;
  }

  // Appends the low `size` (1 to 8) bytes of `x` (whose higher bytes are zero).
  [[gnu::always_inline]] constexpr void short_write(u64 x, usize size) {
    length_ += size;
    usize needed = 8 - ntail_;
    tail_ |= x << (8 * ntail_);
    if (size < needed) {
      ntail_ += size;
      return;
    }
    compress(tail_);
    ntail_ = size - needed;
    tail_ = needed < 8 ? x >> (8 * needed) : 0;
  }

  u64 k0_;
  u64 k1_;
  usize length_ = 0;
  State state_{};
  u64 tail_ = 0;
  usize ntail_ = 0;
};

namespace internal {
// The one shape of SipHasher13 and SipHasher24: a named wrapper around `Hasher<S>`.
template <class S, class Self>
class NamedSipHasher {
 public:
  // Keys 0 and 0.
  constexpr NamedSipHasher() : hasher(0, 0) {}
  constexpr NamedSipHasher(u64 k0, u64 k1) : hasher(k0, k1) {}
  static constexpr Self new_with_keys(u64 k0, u64 k1) { return Self(k0, k1); }

  void write(const void* data, usize len) { hasher.write(data, len); }
  void write(Slice<const u8> bytes) { hasher.write(bytes); }
  void write_u8(u8 v) { hasher.write_u8(v); }
  void write_u16(u16 v) { hasher.write_u16(v); }
  void write_u32(u32 v) { hasher.write_u32(v); }
  void write_u64(u64 v) { hasher.write_u64(v); }
  void write_u128(u128 v) { hasher.write_u128(v); }
  void write_usize(usize v) { hasher.write_usize(v); }
  void write_i8(i8 v) { hasher.write_i8(v); }
  void write_i16(i16 v) { hasher.write_i16(v); }
  void write_i32(i32 v) { hasher.write_i32(v); }
  void write_i64(i64 v) { hasher.write_i64(v); }
  void write_i128(i128 v) { hasher.write_i128(v); }
  void write_isize(isize v) { hasher.write_isize(v); }
  constexpr u64 finish() const { return hasher.finish(); }

  Hasher<S> hasher;
};
}  // namespace internal

// SipHash-1-3. Debug: "SipHasher13 { hasher: Hasher { .. } }".
class SipHasher13 : public internal::NamedSipHasher<Sip13Rounds, SipHasher13> {
 public:
  using NamedSipHasher::NamedSipHasher;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SipHasher13").field("hasher", hasher).finish();
  }
};

// SipHash-2-4. Debug: "SipHasher24 { hasher: Hasher { .. } }".
class SipHasher24 : public internal::NamedSipHasher<Sip24Rounds, SipHasher24> {
 public:
  using NamedSipHasher::NamedSipHasher;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("SipHasher24").field("hasher", hasher).finish();
  }
};

// SipHash-2-4 under its plain name: a `SipHasher24`, with its writes and finish.
// Debug: "SipHasher(SipHasher24 { .. })".
class SipHasher : public SipHasher24 {
 public:
  // Keys 0 and 0.
  constexpr SipHasher() = default;
  constexpr SipHasher(u64 k0, u64 k1) : SipHasher24(k0, k1) {}
  static constexpr SipHasher new_with_keys(u64 k0, u64 k1) { return SipHasher(k0, k1); }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("SipHasher").field(static_cast<const SipHasher24&>(*this)).finish();
  }
};

}  // namespace zorv::hash::sip
