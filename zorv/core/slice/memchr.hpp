// Byte search in a slice, a machine word at a time, without the C library (so the
// core layer can use it anywhere).
//
//   zorv::slice::memchr::memchr(u8('\n'), bytes)    // first index of the byte, or None
//   zorv::slice::memchr::memrchr(u8('\n'), bytes)   // last index of the byte, or None
//
// Both read each byte of the slice at most once and never outside it: word loads are
// aligned and lie wholly within the slice.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::slice::memchr {

// The index of the first byte equal to `x` in `text`, or None. Texts of 16 bytes or
// more are scanned two aligned words (16 bytes) per step.
ZORV_API Option<usize> memchr(u8 x, Slice<const u8> text);

// The index of the last byte equal to `x` in `text`, or None; the word loop runs
// backwards over the aligned middle of the slice.
ZORV_API Option<usize> memrchr(u8 x, Slice<const u8> text);

namespace internal {
inline constexpr u64 LO_U64 = 0x0101010101010101ull;
inline constexpr u64 HI_U64 = 0x8080808080808080ull;

// True when some byte of `w` is zero.
constexpr bool contains_zero_byte(u64 w) { return ((w - LO_U64) & ~w & HI_U64) != 0; }
// `b` in every byte of a word.
constexpr u64 repeat_byte(u8 b) { return u64(b) * LO_U64; }
}  // namespace internal

}  // namespace zorv::slice::memchr
