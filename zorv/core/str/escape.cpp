#include "zorv/core/str/escape.hpp"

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

// The same with 32-byte vectors, 64 bytes per step, on processors with AVX2.
typedef u8 Bytes32 __attribute__((vector_size(32)));
typedef signed char Signed32 __attribute__((vector_size(32)));
typedef char Chars32 __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline u32 not_plain_mask32(const u8* p) {
  Bytes32 x;
  std::memcpy(&x, p, 32);
  Signed32 next = __builtin_bit_cast(Signed32, Bytes32(x + 1));
  auto bad = __builtin_bit_cast(Chars32, next < 0x21) | __builtin_bit_cast(Chars32, (x == '"') | (x == '\'') | (x == '\\'));
  return u32(__builtin_ia32_pmovmskb256(bad));
}

[[gnu::target("avx2")]] usize plain_ascii_prefix_avx2(const u8* p, usize n) {
  usize i = 0;
  while (n - i >= 64) {
    u64 m = not_plain_mask32(p + i) | u64(not_plain_mask32(p + i + 32)) << 32;
    if (m) return i + usize(__builtin_ctzll(m));
    i += 64;
  }
  return i + plain_ascii_prefix_sse2(p + i, n - i);
}

// AVX2 when the processor and the kernel support it: the vector level of the byte
// searches, which the library's CPU-feature detection sets once at load time.
usize plain_ascii_prefix(const u8* p, usize n) {
  if (slice::memchr::internal::vector_level() == slice::memchr::internal::VectorLevel::Avx2)
    return plain_ascii_prefix_avx2(p, n);
  return plain_ascii_prefix_sse2(p, n);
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
