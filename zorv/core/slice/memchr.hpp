// Byte search in a slice without the C library (so the core layer can use it
// anywhere): 64 bytes at a time with AVX-512 (BW and VL) where the processor has it,
// 32 with AVX2, 16 with SSE2 otherwise, and a machine word at a time where none may
// be used.
//
//   zorv::slice::memchr::memchr(u8('\n'), bytes)    // first index of the byte, or None
//   zorv::slice::memchr::memrchr(u8('\n'), bytes)   // last index of the byte, or None
//
// Neither reads outside the slice: every load lies wholly within it (the AVX-512
// kernels also use masked loads, which read and fault on only the bytes they keep).
//
// The kernels are chosen at run time: the level starts at SSE2 (every x86-64
// processor has it) and the CPU-feature detection of the std layer raises it once,
// when the library is loaded (zorv/std/std_detect/vector_level.cpp). A call reads
// one function pointer and jumps to the kernel.
#pragma once

#include <atomic>

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::slice::memchr {

// The index of the first byte equal to `x` in `text`, or None.
ZORV_API Option<usize> memchr(u8 x, Slice<const u8> text);

// The index of the last byte equal to `x` in `text`, or None.
ZORV_API Option<usize> memrchr(u8 x, Slice<const u8> text);

namespace internal {
// The widest vector instructions the byte searches (and the escape scan of string
// Debug, zorv/core/str/escape.cpp) may use.
enum class VectorLevel : u8 { Word = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };
extern std::atomic<u8> VECTOR_LEVEL;
inline VectorLevel vector_level() { return VectorLevel(VECTOR_LEVEL.load(std::memory_order_relaxed)); }
// Sets the level (and the kernels memchr and memrchr jump to) and returns the
// previous one. The std layer raises it once; tests lower it to reach every kernel
// on any processor.
VectorLevel set_vector_level(VectorLevel level);

// The word-at-a-time searches, whatever the level.
Option<usize> memchr_word(u8 x, Slice<const u8> text);
Option<usize> memrchr_word(u8 x, Slice<const u8> text);

inline constexpr u64 LO_U64 = 0x0101010101010101ull;
inline constexpr u64 HI_U64 = 0x8080808080808080ull;

// True when some byte of `w` is zero.
constexpr bool contains_zero_byte(u64 w) { return ((w - LO_U64) & ~w & HI_U64) != 0; }
// `b` in every byte of a word.
constexpr u64 repeat_byte(u8 b) { return u64(b) * LO_U64; }
}  // namespace internal

}  // namespace zorv::slice::memchr
