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
// one function pointer and jumps to the kernel. `memchr` first tests the first 16
// bytes inline with SSE2 (at every level), so that a search that ends there (a word,
// a field, a short line) pays neither the call nor the kernel's set-up.
#pragma once

#include <emmintrin.h>

#include <atomic>

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/slice/zero_byte.hpp"

namespace zorv::slice::memchr {

namespace internal {
// The widest vector instructions the byte searches, the plain-ASCII scan of string
// Debug (zorv/core/str/escape.cpp) and the ordered map's integer lookups
// (zorv/alloc/collections/btree/map.hpp) may use. Exported for the map's inline code.
enum class VectorLevel : u8 { Word = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };
ZORV_API extern std::atomic<u8> VECTOR_LEVEL;
inline VectorLevel vector_level() { return VectorLevel(VECTOR_LEVEL.load(std::memory_order_relaxed)); }
// Sets the level and points every kernel below at its variant for it; returns the
// previous level. The std layer raises it once; tests lower it to reach every kernel
// on any processor.
VectorLevel set_vector_level(VectorLevel level);

// The kernels chosen by the level, one relaxed atomic function pointer each, read at
// every call. The variants of each are listed by level where it is defined.
using ByteSearch = Option<usize> (*)(u8 x, const u8* p, usize len);
using ByteScan = usize (*)(const u8* p, usize len);
// First and last byte equal to x in p[0, len) (memchr.cpp). Exported for the inline
// part of `memchr`.
ZORV_API extern std::atomic<ByteSearch> MEMCHR_KERNEL;
extern std::atomic<ByteSearch> MEMRCHR_KERNEL;
// The length of the leading run of p[0, len) that string Debug copies unescaped
// (escape.cpp).
extern std::atomic<ByteScan> PLAIN_ASCII_PREFIX_KERNEL;
extern const ByteScan PLAIN_ASCII_PREFIX_VARIANTS[4];
}  // namespace internal

// The index of the first byte equal to `x` in `text`, or None.
inline Option<usize> memchr(u8 x, Slice<const u8> text) {
  const u8* p = text.data();
  const usize len = text.len();
  if (len < 16) return internal::MEMCHR_KERNEL.load(std::memory_order_relaxed)(x, p, len);
  const __m128i hit = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(char(x)));
  if (const unsigned m = unsigned(_mm_movemask_epi8(hit))) return Some(usize(__builtin_ctz(m)));
  Option<usize> rest = internal::MEMCHR_KERNEL.load(std::memory_order_relaxed)(x, p + 16, len - 16);
  if (rest.is_none()) return None;
  return Some(*rest + 16);
}

// The index of the last byte equal to `x` in `text`, or None.
ZORV_API Option<usize> memrchr(u8 x, Slice<const u8> text);

namespace internal {
// The word-at-a-time searches, whatever the level.
Option<usize> memchr_word(u8 x, Slice<const u8> text);
Option<usize> memrchr_word(u8 x, Slice<const u8> text);
}  // namespace internal

}  // namespace zorv::slice::memchr
