// Characters are Unicode scalar values (`char32_t` holding U+0000-U+D7FF or
// U+E000-U+10FFFF). Conversions from integers and the UTF-8 / UTF-16 encoders:
//
//   char_::from_u32(0x41)            Some('A'); None for surrogates and > U+10FFFF
//   char_::try_from(0xD800)          Err(CharTryFromError)
//   char_::len_utf8(c) / len_utf16(c)
//   char_::encode_utf8(c, buf)       the encoded text, a view into buf
//   char_::encode_utf16(c, buf)      the one or two units, a view into buf
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::char_ {

// The largest scalar value.
inline constexpr char32_t MAX = U'\U0010FFFF';
// U+FFFD, which stands for undecodable input.
inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// A 32-bit value is a scalar value below 0x110000 outside 0xD800-0xDFFF.
constexpr bool is_scalar_value(u32 i) { return i < 0x110000 && (i < 0xD800 || i > 0xDFFF); }

// The character `i`, absent when it is not a scalar value.
constexpr Option<char32_t> from_u32(u32 i) {
  if (!is_scalar_value(i)) return None;
  return Some(char32_t(i));
}
// The caller guarantees that `i` is a scalar value.
constexpr char32_t from_u32_unchecked(u32 i) { return char32_t(i); }

// The failure of converting an integer to a character.
// Display and description: "converted integer out of range for `char`";
// Debug: "CharTryFromError(())".
struct ZORV_API CharTryFromError {
  constexpr Str description() const { return "converted integer out of range for `char`"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(CharTryFromError, CharTryFromError) { return true; }
};

// The conversion form of `from_u32`.
constexpr zorv::Result<char32_t, CharTryFromError> try_from(u32 i) {
  if (!is_scalar_value(i)) return Err(CharTryFromError{});
  return Ok(char32_t(i));
}

// Bytes of the UTF-8 encoding: 1 below U+0080, 2 below U+0800, 3 below U+10000, else 4.
constexpr usize len_utf8(char32_t c) {
  u32 v = c;
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
// Units of the UTF-16 encoding: 1 below U+10000, else 2.
constexpr usize len_utf16(char32_t c) { return u32(c) < 0x10000 ? 1 : 2; }

// Encodes `c` as UTF-8 at the start of `dst` and returns the encoded text (a view
// into `dst`). Panics at the caller when `dst` is shorter than `len_utf8(c)`.
ZORV_API Str encode_utf8(char32_t c, Slice<u8> dst, panic::Location loc = panic::Location::caller());
// Encodes `c` as UTF-16 (one unit, or a surrogate pair) at the start of `dst` and
// returns the units written. Panics at the caller when `dst` is too short.
ZORV_API Slice<u16> encode_utf16(char32_t c, Slice<u16> dst, panic::Location loc = panic::Location::caller());

// Writes the UTF-16 encoding of `c` into `out` (room for 2 units); returns the count.
constexpr usize encode_utf16_raw(char32_t c, u16* out) {
  u32 v = c;
  if (v < 0x10000) {
    out[0] = u16(v);
    return 1;
  }
  v -= 0x10000;
  out[0] = u16(0xD800 | (v >> 10));
  out[1] = u16(0xDC00 | (v & 0x3FF));
  return 2;
}

}  // namespace zorv::char_
