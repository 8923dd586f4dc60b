// Display and Debug of text, characters and booleans.
#include "zorv/core/fmt/traits.hpp"

namespace zorv::fmt {

namespace {

// Whether the debug form shows `c` as a "\u{...}" escape. Exact for ASCII; above it
// only the C1 controls are escaped until the Unicode property tables take over
// (printability and grapheme extension decide there).
inline bool escapes_as_unicode(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return c < 0xA0;
}

// The debug escape of `c` into `out` (room for 10 bytes); returns its length, or 0
// when the character stands for itself.
usize escape_debug(char32_t c, char* out) {
  char simple = 0;
  switch (c) {
    case U'\t': simple = 't'; break;
    case U'\r': simple = 'r'; break;
    case U'\n': simple = 'n'; break;
    case U'\\': simple = '\\'; break;
    case U'\'': simple = '\''; break;
    case U'"': simple = '"'; break;
    default: break;
  }
  if (simple) {
    out[0] = '\\';
    out[1] = simple;
    return 2;
  }
  if (!escapes_as_unicode(c)) return 0;
  // "\u{" + lower-case hexadecimal digits without leading zeros + "}".
  u32 v = c;
  int top = (31 - __builtin_clz(v | 1)) / 4;
  usize n = 0;
  out[n++] = '\\';
  out[n++] = 'u';
  out[n++] = '{';
  for (int d = top; d >= 0; --d) out[n++] = "0123456789abcdef"[(v >> (4 * d)) & 0xF];
  out[n++] = '}';
  return n;
}

}  // namespace

Result display_str(Str s, Formatter& f) { return f.pad(s); }

Result debug_str(Str s, Formatter& f) {
  ZORV_TRY(f.write_char(U'"'));
  ZORV_TRY(write_escaped_debug(s, f));
  return f.write_char(U'"');
}

Result write_escaped_debug(Str s, Formatter& f) {
  const u8* bytes = s.bytes();
  usize from = 0, pos = 0;
  while (pos < s.len()) {
    usize at = pos;
    char32_t c = str::next_code_point(bytes, &pos);
    char esc[10];
    usize n = escape_debug(c, esc);
    if (n == 0) continue;
    ZORV_TRY(f.write_str(s.slice_unchecked(from, at - from)));
    ZORV_TRY(f.write_str(Str(esc, n)));
    from = pos;
  }
  return f.write_str(s.slice_unchecked(from, s.len() - from));
}

Result display_char(char32_t c, Formatter& f) {
  if (f.width().is_none() && f.precision().is_none()) return f.write_char(c);
  char buf[4];
  return f.pad(Str(buf, str::encode_utf8(c, buf)));
}

Result debug_char(char32_t c, Formatter& f) {
  ZORV_TRY(f.write_char(U'\''));
  char esc[10];
  usize n = escape_debug(c, esc);
  if (n == 0) ZORV_TRY(f.write_char(c));
  else ZORV_TRY(f.write_str(Str(esc, n)));
  return f.write_char(U'\'');
}

Result display_bool(bool b, Formatter& f) { return f.pad(b ? "true" : "false"); }

}  // namespace zorv::fmt
