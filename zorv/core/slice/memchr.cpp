#include "zorv/core/slice/memchr.hpp"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace zorv::slice::memchr {

using internal::contains_zero_byte;
using internal::first_flagged_byte;
using internal::last_flagged_byte;
using internal::repeat_byte;
using internal::zero_byte_flags;
using internal::zero_bytes_exact;

namespace {

constexpr usize WORD = sizeof(u64);

inline u64 load_word(const u8* p) {
  u64 w;
  std::memcpy(&w, p, WORD);
  return w;
}
inline u32 load_u32(const u8* p) {
  u32 w;
  std::memcpy(&w, p, sizeof w);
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

// ---- short texts ------------------------------------------------------------------
// Below 16 bytes the vector kernels test two overlapping words: the first and the
// last 8 bytes, or for 4 to 7 bytes the first and the last 4 packed into one word.

// The first and the last four bytes of a text of 4 to 7 bytes in one word: packed
// byte k lies at k in the text for k < 4, and at k + len - 8 for k >= 4.
inline u64 packed_ends(const u8* p, usize len) { return u64(load_u32(p)) | u64(load_u32(p + len - 4)) << 32; }

Option<usize> memchr_short(u8 x, const u8* p, usize len) {
  if (len < 4) return memchr_naive(x, p, len);
  const u64 r = repeat_byte(x);
  if (len < 8) {
    u64 z = zero_byte_flags(packed_ends(p, len) ^ r);
    if (z == 0) return None;
    usize k = first_flagged_byte(z);
    return Some(k < 4 ? k : k + len - 8);
  }
  if (u64 z = zero_byte_flags(load_word(p) ^ r)) return Some(first_flagged_byte(z));
  if (u64 z = zero_byte_flags(load_word(p + len - WORD) ^ r)) return Some(len - WORD + first_flagged_byte(z));
  return None;
}

// From the back the highest flag must be exact, hence zero_bytes_exact.
Option<usize> memrchr_short(u8 x, const u8* p, usize len) {
  if (len < 4) return memrchr_naive(x, p, len);
  const u64 r = repeat_byte(x);
  if (len < 8) {
    u64 z = zero_bytes_exact(packed_ends(p, len) ^ r);
    if (z == 0) return None;
    usize k = last_flagged_byte(z);
    return Some(k < 4 ? k : k + len - 8);
  }
  if (u64 z = zero_bytes_exact(load_word(p + len - WORD) ^ r)) return Some(len - WORD + last_flagged_byte(z));
  if (u64 z = zero_bytes_exact(load_word(p) ^ r)) return Some(last_flagged_byte(z));
  return None;
}

// ---- SSE2, AVX2 and AVX-512BW ---------------------------------------------------------
// Whole vectors inside the text: the head is one unaligned load at the start, the
// middle aligned loads (four per step on long texts, tested together), and the end one
// load that finishes at the last byte, overlapping what was already seen (or, with
// AVX-512, a masked load of just the rest).

inline u32 eq_mask16(const u8* p, __m128i v) {
  return u32(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v)));
}

Option<usize> memchr_sse2(u8 x, const u8* p, usize len) {
  if (len < 16) return memchr_short(x, p, len);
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
  if (len < 16) return memrchr_short(x, p, len);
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
  if (len < 32) {
    if (len < 16) return memchr_short(x, p, len);
    // Two overlapping 16-byte loads cover 16 to 31 bytes.
    const __m128i v = _mm_set1_epi8(char(x));
    if (u32 m = eq_mask16(p, v) | eq_mask16(p + len - 16, v) << (len - 16)) return Some(usize(__builtin_ctz(m)));
    return None;
  }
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
  if (len < 32) {
    if (len < 16) return memrchr_short(x, p, len);
    const __m128i v = _mm_set1_epi8(char(x));
    if (u32 m = eq_mask16(p, v) | eq_mask16(p + len - 16, v) << (len - 16)) return Some(usize(31 - __builtin_clz(m)));
    return None;
  }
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

// The first `n` (at most 64) bits set: the bytes a masked load may touch.
constexpr u64 prefix_mask(usize n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

[[gnu::target("avx512bw"), gnu::always_inline]] inline u64 eq_mask64(const u8* p, __m512i v) {
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), v);
}
// Only the bytes of `keep` are read (the others neither load nor fault, and zero
// bytes loaded in their place must not count as matches of 0, hence the mask twice).
[[gnu::target("avx512bw"), gnu::always_inline]] inline u64 eq_mask64_masked(const u8* p, u64 keep, __m512i v) {
  return _mm512_mask_cmpeq_epi8_mask(keep, _mm512_maskz_loadu_epi8(keep, p), v);
}

// Texts below 256 bytes (a line, a field) are searched with 32-byte vectors and mask
// registers: a 64-byte load from an unaligned address always spans two cache lines,
// and a short search is mostly its first load, so 32-byte loads answer sooner.
[[gnu::target("avx512bw,avx512vl"), gnu::always_inline]] inline u32 eq_mask32_masked(const u8* p, u32 keep, __m256i v) {
  return _mm256_mask_cmpeq_epi8_mask(keep, _mm256_maskz_loadu_epi8(keep, p), v);
}

[[gnu::target("avx512bw,avx512vl")]] Option<usize> memchr_avx512_short(u8 x, const u8* p, usize len) {
  const __m256i v = _mm256_set1_epi8(char(x));
  // The first vector is masked to the text whatever its length, so the load issues
  // before the length is tested (a short search is mostly this load).
  if (u32 m = eq_mask32_masked(p, u32(prefix_mask(len < 32 ? len : 32)), v)) return Some(usize(__builtin_ctz(m)));
  if (len <= 32) return None;
  usize i = 32 - (reinterpret_cast<std::uintptr_t>(p) & 31);
  for (; i + 32 <= len; i += 32)
    if (u32 m = _mm256_cmpeq_epi8_mask(_mm256_load_si256(reinterpret_cast<const __m256i*>(p + i)), v))
      return Some(i + usize(__builtin_ctz(m)));
  if (i < len)
    if (u32 m = eq_mask32_masked(p + i, u32(prefix_mask(len - i)), v)) return Some(i + usize(__builtin_ctz(m)));
  return None;
}

[[gnu::target("avx512bw")]] Option<usize> memchr_avx512(u8 x, const u8* p, usize len) {
  if (len < 256) return memchr_avx512_short(x, p, len);
  const __m512i v = _mm512_set1_epi8(char(x));
  if (u64 m = eq_mask64(p, v)) return Some(usize(__builtin_ctzll(m)));
  usize i = 64 - (reinterpret_cast<std::uintptr_t>(p) & 63);
  for (; i + 256 <= len; i += 256) {
    const u8* q = p + i;
    u64 a = eq_mask64(q, v), b = eq_mask64(q + 64, v), c = eq_mask64(q + 128, v), d = eq_mask64(q + 192, v);
    if ((a | b | c | d) == 0) continue;
    if (a) return Some(i + usize(__builtin_ctzll(a)));
    if (b) return Some(i + 64 + usize(__builtin_ctzll(b)));
    if (c) return Some(i + 128 + usize(__builtin_ctzll(c)));
    return Some(i + 192 + usize(__builtin_ctzll(d)));
  }
  for (; i + 64 <= len; i += 64)
    if (u64 m = eq_mask64(p + i, v)) return Some(i + usize(__builtin_ctzll(m)));
  if (i < len)
    if (u64 m = eq_mask64_masked(p + i, prefix_mask(len - i), v)) return Some(i + usize(__builtin_ctzll(m)));
  return None;
}

[[gnu::target("avx512bw,avx512vl")]] Option<usize> memrchr_avx512_short(u8 x, const u8* p, usize len) {
  const __m256i v = _mm256_set1_epi8(char(x));
  // The last vector, masked to the text whatever its length.
  const usize n = len < 32 ? len : 32;
  if (u32 m = eq_mask32_masked(p + len - n, u32(prefix_mask(n)), v)) return Some(len - n + usize(31 - __builtin_clz(m)));
  if (len <= 32) return None;
  usize end = len - (reinterpret_cast<std::uintptr_t>(p + len) & 31);
  for (; end >= 32; end -= 32)
    if (u32 m = _mm256_cmpeq_epi8_mask(_mm256_load_si256(reinterpret_cast<const __m256i*>(p + end - 32)), v))
      return Some(end - 32 + usize(31 - __builtin_clz(m)));
  if (end > 0)
    if (u32 m = eq_mask32_masked(p, u32(prefix_mask(end)), v)) return Some(usize(31 - __builtin_clz(m)));
  return None;
}

[[gnu::target("avx512bw")]] Option<usize> memrchr_avx512(u8 x, const u8* p, usize len) {
  if (len < 256) return memrchr_avx512_short(x, p, len);
  const __m512i v = _mm512_set1_epi8(char(x));
  if (u64 m = eq_mask64(p + len - 64, v)) return Some(len - 64 + usize(63 - __builtin_clzll(m)));
  usize end = len - (reinterpret_cast<std::uintptr_t>(p + len) & 63);
  for (; end >= 256; end -= 256) {
    const u8* q = p + end - 256;
    u64 a = eq_mask64(q, v), b = eq_mask64(q + 64, v), c = eq_mask64(q + 128, v), d = eq_mask64(q + 192, v);
    if ((a | b | c | d) == 0) continue;
    if (d) return Some(end - 64 + usize(63 - __builtin_clzll(d)));
    if (c) return Some(end - 128 + usize(63 - __builtin_clzll(c)));
    if (b) return Some(end - 192 + usize(63 - __builtin_clzll(b)));
    return Some(end - 256 + usize(63 - __builtin_clzll(a)));
  }
  for (; end >= 64; end -= 64)
    if (u64 m = eq_mask64(p + end - 64, v)) return Some(end - 64 + usize(63 - __builtin_clzll(m)));
  if (end > 0)
    if (u64 m = eq_mask64_masked(p, prefix_mask(end), v)) return Some(usize(63 - __builtin_clzll(m)));
  return None;
}

// ---- dispatch -------------------------------------------------------------------

Option<usize> memchr_word_kernel(u8 x, const u8* p, usize len) { return internal::memchr_word(x, {p, len}); }
Option<usize> memrchr_word_kernel(u8 x, const u8* p, usize len) { return internal::memrchr_word(x, {p, len}); }

// By VectorLevel.
constexpr internal::ByteSearch MEMCHR_VARIANTS[] = {memchr_word_kernel, memchr_sse2, memchr_avx2, memchr_avx512};
constexpr internal::ByteSearch MEMRCHR_VARIANTS[] = {memrchr_word_kernel, memrchr_sse2, memrchr_avx2,
                                                     memrchr_avx512};

}  // namespace

std::atomic<u8> internal::VECTOR_LEVEL{u8(internal::VectorLevel::Sse2)};
std::atomic<internal::ByteSearch> internal::MEMCHR_KERNEL{memchr_sse2};
std::atomic<internal::ByteSearch> internal::MEMRCHR_KERNEL{memrchr_sse2};

// Every kernel chosen by the level is set here, the one place that lists them.
internal::VectorLevel internal::set_vector_level(VectorLevel level) {
  const u8 l = u8(level);
  MEMCHR_KERNEL.store(MEMCHR_VARIANTS[l], std::memory_order_relaxed);
  MEMRCHR_KERNEL.store(MEMRCHR_VARIANTS[l], std::memory_order_relaxed);
  PLAIN_ASCII_PREFIX_KERNEL.store(PLAIN_ASCII_PREFIX_VARIANTS[l], std::memory_order_relaxed);
  return VectorLevel(VECTOR_LEVEL.exchange(l, std::memory_order_relaxed));
}

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  return internal::MEMRCHR_KERNEL.load(std::memory_order_relaxed)(x, text.data(), text.len());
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
