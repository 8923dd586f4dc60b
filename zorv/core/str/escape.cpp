#include "zorv/core/str/escape.hpp"

#include <immintrin.h>

#include <cstring>

#include "zorv/core/slice/memchr.hpp"

namespace zorv::str {

namespace {
// Writes the characters an iterator still yields, batched through a stack buffer.
template <class It>
fmt::Result write_all(It it, fmt::Formatter& f) {
  char buf[128];
  usize n = 0;
  while (Option<char32_t> c = it.next()) {
    if (n + 4 > sizeof buf) {
      ZORV_TRY(f.write_str(Str(buf, n)));
      n = 0;
    }
    n += encode_utf8(*c, buf + n);
  }
  return f.write_str(Str(buf, n));
}
// Bytes that stand for themselves in a string's debug form without any lookup:
// printable ASCII other than the backslash and both quotes.
constexpr bool plain_ascii(u8 b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\'' && b != '\\'; }

typedef u8 Bytes16 __attribute__((vector_size(16)));
typedef signed char Signed16 __attribute__((vector_size(16)));
typedef char Chars16 __attribute__((vector_size(16)));

// The 16-bit mask of the bytes at p that are not plain ASCII. As signed bytes,
// x + 1 < 0x21 holds exactly for 0x00-0x1F and 0x7F-0xFF (0x7F + 1 and everything
// above wrap negative), so one compare covers every byte outside printable ASCII.
[[gnu::always_inline]] inline unsigned not_plain_mask(const u8* p) {
  Bytes16 x;
  std::memcpy(&x, p, 16);
  Signed16 next = __builtin_bit_cast(Signed16, Bytes16(x + 1));
  auto bad = __builtin_bit_cast(Chars16, next < 0x21) | __builtin_bit_cast(Chars16, (x == '"') | (x == '\'') | (x == '\\'));
  return unsigned(__builtin_ia32_pmovmskb128(bad));
}

// The length of the leading run of plain ASCII bytes of p[0, n): 32 bytes per step,
// then 16, then byte by byte.
usize plain_ascii_prefix_sse2(const u8* p, usize n) {
  usize i = 0;
  while (n - i >= 32) {
    unsigned m = not_plain_mask(p + i) | not_plain_mask(p + i + 16) << 16;
    if (m) return i + usize(__builtin_ctz(m));
    i += 32;
  }
  if (n - i >= 16) {
    if (unsigned m = not_plain_mask(p + i)) return i + usize(__builtin_ctz(m));
    i += 16;
  }
  while (i < n && plain_ascii(p[i])) ++i;
  return i;
}

// The AVX2 and AVX-512 scans turn each byte into a value that is zero exactly when
// the byte is not plain, so that the vectors of one step combine by an unsigned
// minimum and one test per step finds whether any byte needs a closer look:
//   - the range: x - 0x20 maps printable ASCII (0x20-0x7E) to 0x00-0x5E and every
//     other byte to 0x5F or above, so 0x5F minus it, saturating at 0, is zero exactly
//     for the bytes outside;
//   - the quotes and the backslash: a table lookup on each byte's low four bits (the
//     lookup repeats in every 16 bytes) gives '"' at 2, '\'' at 7, '\\' at 12 and the
//     index itself elsewhere, and bytes from 0x80 look up 0; so x XOR its entry is zero
//     only for the three and for control bytes (which the range already catches).
struct QuoteTable {
  alignas(64) u8 bytes[64];
};
constexpr QuoteTable QUOTE_TABLE = [] {
  QuoteTable t{};
  for (usize i = 0; i < 64; ++i) {
    u8 low = u8(i & 15);
    t.bytes[i] = low == 2 ? u8('"') : low == 7 ? u8('\'') : low == 12 ? u8('\\') : low;
  }
  return t;
}();

// The compiler would fold the load of a vector into each of the three instructions
// that read it (three loads per vector, the bottleneck of the scan); an empty asm
// statement that claims to change the register keeps it to one load.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i plain_or_zero32(__m256i x) {
  asm("" : "+x"(x));
  __m256i range = _mm256_subs_epu8(_mm256_set1_epi8(0x5F), _mm256_sub_epi8(x, _mm256_set1_epi8(0x20)));
  __m256i table = _mm256_load_si256(reinterpret_cast<const __m256i*>(QUOTE_TABLE.bytes));
  return _mm256_min_epu8(range, _mm256_xor_si256(x, _mm256_shuffle_epi8(table, x)));
}
// The bits of the zero bytes of v.
[[gnu::target("avx2"), gnu::always_inline]] inline u32 zero_mask32(__m256i v) {
  return u32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i load32(const u8* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// With 32-byte vectors, 128 bytes per step, on processors with AVX2.
[[gnu::target("avx2")]] usize plain_ascii_prefix_avx2(const u8* p, usize n) {
  usize i = 0;
  for (; n - i >= 128; i += 128) {
    __m256i a = plain_or_zero32(load32(p + i)), b = plain_or_zero32(load32(p + i + 32));
    __m256i c = plain_or_zero32(load32(p + i + 64)), d = plain_or_zero32(load32(p + i + 96));
    if (zero_mask32(_mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d))) == 0) continue;
    u64 ab = zero_mask32(a) | u64(zero_mask32(b)) << 32;
    if (ab) return i + usize(__builtin_ctzll(ab));
    u64 cd = zero_mask32(c) | u64(zero_mask32(d)) << 32;
    return i + 64 + usize(__builtin_ctzll(cd));
  }
  for (; n - i >= 32; i += 32)
    if (u32 m = zero_mask32(plain_or_zero32(load32(p + i)))) return i + usize(__builtin_ctz(m));
  return i + plain_ascii_prefix_sse2(p + i, n - i);
}

[[gnu::target("avx512bw"), gnu::always_inline]] inline __m512i plain_or_zero64(__m512i x) {
  asm("" : "+v"(x));  // one load per vector, as in plain_or_zero32
  __m512i range = _mm512_subs_epu8(_mm512_set1_epi8(0x5F), _mm512_sub_epi8(x, _mm512_set1_epi8(0x20)));
  __m512i table = _mm512_load_si512(QUOTE_TABLE.bytes);
  return _mm512_min_epu8(range, _mm512_xor_si512(x, _mm512_shuffle_epi8(table, x)));
}
[[gnu::target("avx512bw"), gnu::always_inline]] inline u64 zero_mask64(__m512i v) { return _mm512_testn_epi8_mask(v, v); }

// With 64-byte vectors, 256 bytes per step, on processors with AVX-512BW; a masked
// load (which reads only the bytes it keeps) for the rest.
[[gnu::target("avx512bw")]] usize plain_ascii_prefix_avx512(const u8* p, usize n) {
  usize i = 0;
  for (; n - i >= 256; i += 256) {
    __m512i a = plain_or_zero64(_mm512_loadu_si512(p + i)), b = plain_or_zero64(_mm512_loadu_si512(p + i + 64));
    __m512i c = plain_or_zero64(_mm512_loadu_si512(p + i + 128)), d = plain_or_zero64(_mm512_loadu_si512(p + i + 192));
    if (zero_mask64(_mm512_min_epu8(_mm512_min_epu8(a, b), _mm512_min_epu8(c, d))) == 0) continue;
    if (u64 m = zero_mask64(a)) return i + usize(__builtin_ctzll(m));
    if (u64 m = zero_mask64(b)) return i + 64 + usize(__builtin_ctzll(m));
    if (u64 m = zero_mask64(c)) return i + 128 + usize(__builtin_ctzll(m));
    return i + 192 + usize(__builtin_ctzll(zero_mask64(d)));
  }
  for (; n - i >= 64; i += 64)
    if (u64 m = zero_mask64(plain_or_zero64(_mm512_loadu_si512(p + i)))) return i + usize(__builtin_ctzll(m));
  if (i == n) return n;
  // The bytes past the end load as zeros, which count as not plain: mask them off.
  u64 keep = (1ull << (n - i)) - 1;
  u64 m = zero_mask64(plain_or_zero64(_mm512_maskz_loadu_epi8(keep, p + i))) & keep;
  return m ? i + usize(__builtin_ctzll(m)) : n;
}

}  // namespace

EscapeDebug::EscapeDebug(Str s) : chars_(s) {
  if (Option<char32_t> first = chars_.next()) cur_ = char_::escape_debug_ext(*first, true);
}
char_::EscapeDebug EscapeDebug::escape_next(char32_t c) { return char_::escape_debug_ext(c, false); }
fmt::Result EscapeDebug::fmt_display(fmt::Formatter& f) const { return write_all(*this, f); }

EscapeDefault::EscapeDefault(Str s) : chars_(s) {}
char_::EscapeDefault EscapeDefault::escape_next(char32_t c) { return char_::escape_default(c); }
fmt::Result EscapeDefault::fmt_display(fmt::Formatter& f) const { return write_all(*this, f); }

EscapeUnicode::EscapeUnicode(Str s) : chars_(s) {}
char_::EscapeDefault EscapeUnicode::escape_next(char32_t c) { return char_::EscapeDefault::unicode(c); }
fmt::Result EscapeUnicode::fmt_display(fmt::Formatter& f) const { return write_all(*this, f); }

fmt::Result debug_escaped(Str s, fmt::Formatter& f) {
  const slice::memchr::internal::ByteScan plain_ascii_prefix =
      slice::memchr::internal::PLAIN_ASCII_PREFIX_KERNEL.load(std::memory_order_relaxed);
  const u8* bytes = s.bytes();
  usize from = 0, pos = 0;
  while (pos < s.len()) {
    // Runs of plain ASCII need no per-character lookup.
    if (bytes[pos] < 0x80) {
      pos += plain_ascii_prefix(bytes + pos, s.len() - pos);
      if (pos == s.len()) break;
    }
    usize at = pos;
    char32_t c = next_code_point(bytes, &pos);
    char_::EscapeDebug esc = char_::escape_debug_ext(c, true);
    if (esc.is_unescaped()) continue;
    ZORV_TRY(f.write_str(s.slice_unchecked(from, at - from)));
    char buf[char_::MAX_ESCAPE_LEN];
    ZORV_TRY(f.write_str(Str(buf, esc.encode_remaining(buf))));
    from = pos;
  }
  return f.write_str(s.slice_unchecked(from, s.len() - from));
}

}  // namespace zorv::str

// The scan in use is set with the byte searches' kernels (set_vector_level): AVX2 and
// AVX-512 when the library's CPU-feature detection finds them, SSE2 below.
namespace zorv::slice::memchr::internal {
const ByteScan PLAIN_ASCII_PREFIX_VARIANTS[4] = {str::plain_ascii_prefix_sse2, str::plain_ascii_prefix_sse2,
                                                 str::plain_ascii_prefix_avx2, str::plain_ascii_prefix_avx512};
std::atomic<ByteScan> PLAIN_ASCII_PREFIX_KERNEL{str::plain_ascii_prefix_sse2};
}  // namespace zorv::slice::memchr::internal
