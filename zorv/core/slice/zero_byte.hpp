// Word-at-a-time byte tests: whether a 64-bit word holds a zero byte, and where. A
// search for byte x XORs each word with x in every byte (`repeat_byte`), so that the
// bytes equal to x become the zero bytes; the byte searches (memchr.cpp) and the
// separator search of paths (zorv/std/path.hpp) are built on this.
//
//   u64 w = load(p) ^ repeat_byte('/');
//   if (u64 z = zero_byte_flags(w)) return first_flagged_byte(z);   // index 0-7
#pragma once

#include <bit>

#include "zorv/core/types.hpp"

namespace zorv::slice::memchr::internal {

inline constexpr u64 LO_U64 = 0x0101010101010101ull;
inline constexpr u64 HI_U64 = 0x8080808080808080ull;

// `b` in every byte of a word.
constexpr u64 repeat_byte(u8 b) { return u64(b) * LO_U64; }

// The top bit of each zero byte of `w`, and possibly of 0x01 bytes above one: the
// borrow of the subtraction runs upwards from a zero byte only, so the lowest flag is
// always exact (the first byte in memory on this little-endian machine). Zero when
// `w` has no zero byte. Three operations.
constexpr u64 zero_byte_flags(u64 w) { return (w - LO_U64) & ~w & HI_U64; }

// True when some byte of `w` is zero.
constexpr bool contains_zero_byte(u64 w) { return zero_byte_flags(w) != 0; }

// The top bit of each zero byte of `w` and of no other byte: adding 0x7F to the low
// seven bits of a byte carries into its top bit unless they are all zero, and never
// into the next byte, so the highest flag is exact too (for searches from the back).
constexpr u64 zero_bytes_exact(u64 w) {
  constexpr u64 LOW7 = ~HI_U64;
  return ~(((w & LOW7) + LOW7) | w | LOW7);
}

// The index (0-7) of the byte of the lowest flag of a non-zero `flags`.
constexpr usize first_flagged_byte(u64 flags) { return usize(std::countr_zero(flags)) / 8; }
// The index (0-7) of the byte of the highest flag of a non-zero `flags`.
constexpr usize last_flagged_byte(u64 flags) { return usize(63 - std::countl_zero(flags)) / 8; }

}  // namespace zorv::slice::memchr::internal
