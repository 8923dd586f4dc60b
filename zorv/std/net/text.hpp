// Private helpers of the address text forms (not for programs): digit writers into a
// caller's buffer, and the rule that a finished address text is written as it is
// unless the formatter asks for a width or a precision, which apply to the whole text.
#pragma once

#include "zorv/core/fmt/formatter.hpp"

namespace zorv::net::internal {

// Writes `v` in decimal at `p`; returns the end.
inline char* write_dec_u8(char* p, u8 v) {
  if (v >= 100) {
    *p++ = char('0' + v / 100);
    v = u8(v % 100);
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
  } else if (v >= 10) {
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
  } else {
    *p++ = char('0' + v);
  }
  return p;
}

// Writes `v` in decimal at `p` (at most 10 digits); returns the end.
inline char* write_dec_u32(char* p, u32 v) {
  char tmp[10];
  usize n = 0;
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n != 0) *p++ = tmp[--n];
  return p;
}

// Writes `v` in lower-case hexadecimal without leading zeros at `p`; returns the end.
inline char* write_hex_u16(char* p, u16 v) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  const int width = v >= 0x1000 ? 4 : v >= 0x100 ? 3 : v >= 0x10 ? 2 : 1;
  for (int i = width - 1; i >= 0; --i) *p++ = DIGITS[(v >> (4 * i)) & 0xf];
  return p;
}

// The finished text `s` onto `f`: padded (Formatter::pad) when a width or precision is
// set, otherwise written unchanged.
inline fmt::Result emit(fmt::Formatter& f, Str s) {
  if (f.width().is_none() && f.precision().is_none()) return f.write_str(s);
  return f.pad(s);
}

}  // namespace zorv::net::internal
