// UTF-8 validation: the table of sequence widths, the validating loop behind
// `str::from_utf8`, and the helpers for cutting and decoding valid UTF-8.
#pragma once

#include "zorv/core/result.hpp"
#include "zorv/core/str/error.hpp"

namespace zorv::str::validations {

// The length of the sequence a first byte announces; 0 for bytes that cannot start
// one (continuation bytes, the overlong leads C0 and C1, and F5-FF).
inline constexpr u8 UTF8_CHAR_WIDTH[256] = {
    // 0x00-0x7F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0x80-0xBF
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xC0-0xDF
    0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 0xE0-0xEF
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    // 0xF0-0xFF
    4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The width of the sequence starting with byte `b` (0: not a first byte).
constexpr usize utf8_char_width(u8 b) { return UTF8_CHAR_WIDTH[b]; }

// Whether `b` is a continuation byte (0x80-0xBF): as a signed byte, below -64.
constexpr bool utf8_is_cont_byte(u8 b) { return i8(b) < -64; }

// Whether `b` may follow the first byte `first` (of width 2, 3 or 4) as the second
// byte of a sequence. Beyond being a continuation byte, this excludes overlong
// forms (E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and values above U+10FFFF
// (F4 90-BF).
constexpr bool utf8_valid_second_byte(u8 first, u8 b) {
  u8 lo = 0x80, hi = 0xBF;
  if (first == 0xE0) lo = 0xA0;
  else if (first == 0xED) hi = 0x9F;
  else if (first == 0xF0) lo = 0x90;
  else if (first == 0xF4) hi = 0x8F;
  return b >= lo && b <= hi;
}

// Checks that `v[0..n)` is UTF-8. On failure the error gives the length of the
// valid prefix and the length of the bad sequence (absent when the input ends
// inside a sequence that was valid so far). ASCII runs are checked with aligned
// words, 64 and then 16 bytes per step, once the position is 8-byte aligned;
// multi-byte text goes through a shift-based automaton in 16-byte blocks, and only
// a failing input is walked again byte by byte from the last boundary to locate
// the error. O(n), no allocation.
ZORV_API zorv::Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize n);

// The prefix of `s` to show in a message of at most `max` bytes: cut at the
// largest character boundary not above `max`; `truncated` tells whether anything
// was cut.
struct Truncated {
  bool truncated;
  Str shown;
};
ZORV_API Truncated truncate_to_char_boundary(Str s, usize max);

// Decodes the character that ends just before `*end` (which must be a character
// boundary of valid UTF-8 after `start`) and moves `*end` before it.
inline char32_t next_code_point_reverse(const u8* start, const u8** end) {
  const u8* p = *end;
  u32 w = *--p;
  if (w < 0x80) {
    *end = p;
    return w;
  }
  // Collect continuation bytes from the back; the lead byte gives the top bits.
  u32 z = *--p;
  u32 ch = z & 0x1F;  // the lead of a two-byte sequence
  if (utf8_is_cont_byte(u8(z)) && p > start) {
    u32 y = *--p;
    ch = y & 0x0F;
    if (utf8_is_cont_byte(u8(y)) && p > start) {
      u32 x = *--p;
      ch = (x & 0x07) << 6 | (y & 0x3F);
    }
    ch = ch << 6 | (z & 0x3F);
  }
  *end = p;
  return ch << 6 | (w & 0x3F);
}

}  // namespace zorv::str::validations
