#include "zorv/core/slice/memchr.hpp"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace zorv::slice::memchr {

namespace {

constexpr usize WORD = sizeof(u64);

inline u64 load_word(const u8* p) {
  u64 w;
  std::memcpy(&w, p, WORD);
  return w;
}

inline Option<usize> memchr_naive(u8 x, const u8* p, usize len) {
  for (usize i = 0; i < len; ++i)
    if (p[i] == x) return Some(i);
  return None;
}

inline Option<usize> memrchr_naive(u8 x, const u8* p, usize len) {
  for (usize i = len; i > 0; --i)
    if (p[i - 1] == x) return Some(i - 1);
  return None;
}

// Bytes from `p` to the next WORD-aligned address.
inline usize align_offset(const u8* p) {
  return usize(-reinterpret_cast<std::uintptr_t>(p)) & (WORD - 1);
}

// ---- SSE2 and AVX2 ------------------------------------------------------------------
// Unaligned loads of whole vectors inside the text: the head is one load at the
// start, the middle aligned loads (several per step on long texts), and the end one
// load that finishes at the last byte, overlapping what was already seen.

inline u32 eq_mask16(const u8* p, __m128i v) {
  return u32(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v)));
}

Option<usize> memchr_sse2(u8 x, const u8* p, usize len) {
  if (len < 16) return memchr_naive(x, p, len);
  const __m128i v = _mm_set1_epi8(char(x));
  if (u32 m = eq_mask16(p, v)) return Some(usize(__builtin_ctz(m)));
  usize i = 16 - (reinterpret_cast<std::uintptr_t>(p) & 15);
  for (; i + 64 <= len; i += 64) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p + i);
    __m128i a = _mm_cmpeq_epi8(_mm_load_si128(q), v), b = _mm_cmpeq_epi8(_mm_load_si128(q + 1), v);
    __m128i c = _mm_cmpeq_epi8(_mm_load_si128(q + 2), v), d = _mm_cmpeq_epi8(_mm_load_si128(q + 3), v);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    u64 m = u64(u32(_mm_movemask_epi8(a))) | u64(u32(_mm_movemask_epi8(b))) << 16 |
            u64(u32(_mm_movemask_epi8(c))) << 32 | u64(u32(_mm_movemask_epi8(d))) << 48;
    return Some(i + usize(__builtin_ctzll(m)));
  }
  for (; i + 16 <= len; i += 16)
    if (u32 m = eq_mask16(p + i, v)) return Some(i + usize(__builtin_ctz(m)));
  if (i < len)
    if (u32 m = eq_mask16(p + len - 16, v)) return Some(len - 16 + usize(__builtin_ctz(m)));
  return None;
}

Option<usize> memrchr_sse2(u8 x, const u8* p, usize len) {
  if (len < 16) return memrchr_naive(x, p, len);
  const __m128i v = _mm_set1_epi8(char(x));
  if (u32 m = eq_mask16(p + len - 16, v)) return Some(len - 16 + usize(31 - __builtin_clz(m)));
  // The middle ends at the last aligned address; what lies after it was in the load.
  usize end = len - (reinterpret_cast<std::uintptr_t>(p + len) & 15);
  for (; end >= 64; end -= 64) {
    const __m128i* q = reinterpret_cast<const __m128i*>(p + end - 64);
    __m128i a = _mm_cmpeq_epi8(_mm_load_si128(q), v), b = _mm_cmpeq_epi8(_mm_load_si128(q + 1), v);
    __m128i c = _mm_cmpeq_epi8(_mm_load_si128(q + 2), v), d = _mm_cmpeq_epi8(_mm_load_si128(q + 3), v);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    u64 m = u64(u32(_mm_movemask_epi8(a))) | u64(u32(_mm_movemask_epi8(b))) << 16 |
            u64(u32(_mm_movemask_epi8(c))) << 32 | u64(u32(_mm_movemask_epi8(d))) << 48;
    return Some(end - 64 + usize(63 - __builtin_clzll(m)));
  }
  for (; end >= 16; end -= 16)
    if (u32 m = eq_mask16(p + end - 16, v)) return Some(end - 16 + usize(31 - __builtin_clz(m)));
  if (end > 0)
    if (u32 m = eq_mask16(p, v)) return Some(usize(31 - __builtin_clz(m)));
  return None;
}

[[gnu::target("avx2"), gnu::always_inline]] inline u32 eq_mask32(const u8* p, __m256i v) {
  return u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), v)));
}

[[gnu::target("avx2")]] Option<usize> memchr_avx2(u8 x, const u8* p, usize len) {
  if (len < 32) return memchr_sse2(x, p, len);
  const __m256i v = _mm256_set1_epi8(char(x));
  if (u32 m = eq_mask32(p, v)) return Some(usize(__builtin_ctz(m)));
  usize i = 32 - (reinterpret_cast<std::uintptr_t>(p) & 31);
  for (; i + 128 <= len; i += 128) {
    const __m256i* q = reinterpret_cast<const __m256i*>(p + i);
    __m256i a = _mm256_cmpeq_epi8(_mm256_load_si256(q), v), b = _mm256_cmpeq_epi8(_mm256_load_si256(q + 1), v);
    __m256i c = _mm256_cmpeq_epi8(_mm256_load_si256(q + 2), v), d = _mm256_cmpeq_epi8(_mm256_load_si256(q + 3), v);
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) == 0) continue;
    u64 ab = u64(u32(_mm256_movemask_epi8(a))) | u64(u32(_mm256_movemask_epi8(b))) << 32;
    if (ab) return Some(i + usize(__builtin_ctzll(ab)));
    u64 cd = u64(u32(_mm256_movemask_epi8(c))) | u64(u32(_mm256_movemask_epi8(d))) << 32;
    return Some(i + 64 + usize(__builtin_ctzll(cd)));
  }
  for (; i + 32 <= len; i += 32)
    if (u32 m = eq_mask32(p + i, v)) return Some(i + usize(__builtin_ctz(m)));
  if (i < len)
    if (u32 m = eq_mask32(p + len - 32, v)) return Some(len - 32 + usize(__builtin_ctz(m)));
  return None;
}

[[gnu::target("avx2")]] Option<usize> memrchr_avx2(u8 x, const u8* p, usize len) {
  if (len < 32) return memrchr_sse2(x, p, len);
  const __m256i v = _mm256_set1_epi8(char(x));
  if (u32 m = eq_mask32(p + len - 32, v)) return Some(len - 32 + usize(31 - __builtin_clz(m)));
  usize end = len - (reinterpret_cast<std::uintptr_t>(p + len) & 31);
  for (; end >= 128; end -= 128) {
    const __m256i* q = reinterpret_cast<const __m256i*>(p + end - 128);
    __m256i a = _mm256_cmpeq_epi8(_mm256_load_si256(q), v), b = _mm256_cmpeq_epi8(_mm256_load_si256(q + 1), v);
    __m256i c = _mm256_cmpeq_epi8(_mm256_load_si256(q + 2), v), d = _mm256_cmpeq_epi8(_mm256_load_si256(q + 3), v);
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) == 0) continue;
    u64 cd = u64(u32(_mm256_movemask_epi8(c))) | u64(u32(_mm256_movemask_epi8(d))) << 32;
    if (cd) return Some(end - 64 + usize(63 - __builtin_clzll(cd)));
    u64 ab = u64(u32(_mm256_movemask_epi8(a))) | u64(u32(_mm256_movemask_epi8(b))) << 32;
    return Some(end - 128 + usize(63 - __builtin_clzll(ab)));
  }
  for (; end >= 32; end -= 32)
    if (u32 m = eq_mask32(p + end - 32, v)) return Some(end - 32 + usize(31 - __builtin_clz(m)));
  if (end > 0)
    if (u32 m = eq_mask32(p, v)) return Some(usize(31 - __builtin_clz(m)));
  return None;
}

}  // namespace

std::atomic<u8> internal::VECTOR_LEVEL{u8(internal::VectorLevel::Sse2)};

internal::VectorLevel internal::set_vector_level(VectorLevel level) {
  return VectorLevel(VECTOR_LEVEL.exchange(u8(level), std::memory_order_relaxed));
}

Option<usize> memchr(u8 x, Slice<const u8> text) {
  switch (internal::vector_level()) {
    case internal::VectorLevel::Avx2: return memchr_avx2(x, text.data(), text.len());
    case internal::VectorLevel::Sse2: return memchr_sse2(x, text.data(), text.len());
    default: return internal::memchr_word(x, text);
  }
}

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  switch (internal::vector_level()) {
    case internal::VectorLevel::Avx2: return memrchr_avx2(x, text.data(), text.len());
    case internal::VectorLevel::Sse2: return memrchr_sse2(x, text.data(), text.len());
    default: return internal::memrchr_word(x, text);
  }
}

Option<usize> internal::memchr_word(u8 x, Slice<const u8> text) {
  const u8* ptr = text.data();
  usize len = text.len();
  if (len < 2 * WORD) return memchr_naive(x, ptr, len);

  // The unaligned head, byte by byte.
  usize offset = align_offset(ptr);
  if (offset > 0) {
    if (Option<usize> i = memchr_naive(x, ptr, offset)) return i;
  }

  // Two aligned words per step while 16 bytes remain; stop at the first pair that
  // contains the byte and find it below.
  u64 repeated = repeat_byte(x);
  while (offset <= len - 2 * WORD) {
    u64 u = load_word(ptr + offset) ^ repeated;
    u64 v = load_word(ptr + offset + WORD) ^ repeated;
    if (contains_zero_byte(u) || contains_zero_byte(v)) break;
    offset += 2 * WORD;
  }

  Option<usize> rest = memchr_naive(x, ptr + offset, len - offset);
  if (rest) return Some(offset + *rest);
  return None;
}

Option<usize> internal::memrchr_word(u8 x, Slice<const u8> text) {
  const u8* ptr = text.data();
  usize len = text.len();

  // Split into an unaligned head, a body of aligned 16-byte pairs and a tail; a text
  // too short for one pair is all head.
  usize head = align_offset(ptr);
  if (head > len || len - head < 2 * WORD) head = len;
  usize body_end = head + (len - head) / (2 * WORD) * (2 * WORD);

  usize offset = body_end;
  if (Option<usize> i = memrchr_naive(x, ptr + offset, len - offset)) return Some(offset + *i);

  u64 repeated = repeat_byte(x);
  while (offset > head) {
    u64 u = load_word(ptr + offset - 2 * WORD) ^ repeated;
    u64 v = load_word(ptr + offset - WORD) ^ repeated;
    if (contains_zero_byte(u) || contains_zero_byte(v)) break;
    offset -= 2 * WORD;
  }

  return memrchr_naive(x, ptr, offset);
}

}  // namespace zorv::slice::memchr
