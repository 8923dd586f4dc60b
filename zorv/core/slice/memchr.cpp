#include "zorv/core/slice/memchr.hpp"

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

}  // namespace

Option<usize> memchr(u8 x, Slice<const u8> text) {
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
  u64 repeated = internal::repeat_byte(x);
  while (offset <= len - 2 * WORD) {
    u64 u = load_word(ptr + offset) ^ repeated;
    u64 v = load_word(ptr + offset + WORD) ^ repeated;
    if (internal::contains_zero_byte(u) || internal::contains_zero_byte(v)) break;
    offset += 2 * WORD;
  }

  Option<usize> rest = memchr_naive(x, ptr + offset, len - offset);
  if (rest) return Some(offset + *rest);
  return None;
}

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  const u8* ptr = text.data();
  usize len = text.len();

  // Split into an unaligned head, a body of aligned 16-byte pairs and a tail; a text
  // too short for one pair is all head.
  usize head = align_offset(ptr);
  if (head > len || len - head < 2 * WORD) head = len;
  usize body_end = head + (len - head) / (2 * WORD) * (2 * WORD);

  usize offset = body_end;
  if (Option<usize> i = memrchr_naive(x, ptr + offset, len - offset)) return Some(offset + *i);

  u64 repeated = internal::repeat_byte(x);
  while (offset > head) {
    u64 u = load_word(ptr + offset - 2 * WORD) ^ repeated;
    u64 v = load_word(ptr + offset - WORD) ^ repeated;
    if (internal::contains_zero_byte(u) || internal::contains_zero_byte(v)) break;
    offset -= 2 * WORD;
  }

  return memrchr_naive(x, ptr, offset);
}

}  // namespace zorv::slice::memchr
