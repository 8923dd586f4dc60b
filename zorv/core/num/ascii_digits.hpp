// Eight ASCII decimal digits at a time: the word-at-a-time helpers under integer and
// float parsing. Internal to the library's parsers; the words are read little-endian
// (x86-64), byte 0 being the first character.
#pragma once

#include <bit>
#include <cstring>

#include "zorv/core/types.hpp"

namespace zorv::num::swar {

inline u64 load8(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}

inline u32 load4(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// The high bit of each byte of the result is set where the byte of `v` is not an
// ASCII digit; all other bits are zero. (x = byte ^ '0' is 0..9 exactly for digits;
// (x & 0x7f) + 0x76 reaches 0x80 for 10..127 without carrying into the next byte,
// and the "| x" catches bytes of 0x80 and above.)
constexpr u64 nondigit_mask8(u64 v) {
  const u64 x = v ^ 0x3030303030303030ULL;
  return (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
}

// The index (0..7) of the first non-digit byte given a nonzero `nondigit_mask8`.
constexpr unsigned first_flagged_byte(u64 mask) { return unsigned(std::countr_zero(mask)) / 8; }

// The value of eight ASCII digits, the first one most significant. Three
// multiply-and-shift steps merge neighbouring lanes: bytes into 2-digit lanes
// (x * (10 * 2^8 + 1) >> 8), those into 4-digit lanes (x100), then into one value
// (x10000).
constexpr u32 parse8(u64 v) {
  v &= 0x0F0F0F0F0F0F0F0FULL;
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return u32(((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
}

// The value of four ASCII digits, the first one most significant.
constexpr u32 parse4(u32 v) {
  v -= 0x30303030U;
  v = (v * 10) + (v >> 8);                     // lanes d0d1 and d2d3 in bytes 0 and 2
  return ((v & 0xFF) * 100) + ((v >> 16) & 0xFF);
}

// The end of the run of ASCII digits that starts at p (end if the run fills [p, end)).
inline const u8* skip_digits(const u8* p, const u8* end) {
  while (end - p >= 8) {
    const u64 mask = nondigit_mask8(load8(p));
    if (mask != 0) return p + first_flagged_byte(mask);
    p += 8;
  }
  while (p < end && u8(*p - '0') < 10) ++p;
  return p;
}

}  // namespace zorv::num::swar
