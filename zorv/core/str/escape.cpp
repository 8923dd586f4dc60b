#include "zorv/core/str/escape.hpp"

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
