/*
 * Drains the escape iterators into UTF-8 text and picks the debug escape of a character. Display
 * fills a small stack buffer first, so an escape reaches the formatter as one write.
 */
#include "zorv/core/char/escape.hpp"

#include "zorv/core/char/methods.hpp"
#include "zorv/core/unicode/printable.hpp"

namespace zorv::char_ {

namespace {
// Takes the iterator by value, so draining it leaves the caller's escape where it stood.
template <class It>
usize encode_all(It it, char* out) {
  usize n = 0;
  while (Option<char32_t> c = it.next()) n += str::encode_utf8(*c, out + n);
  return n;
}
template <class It>
fmt::Result display_all(const It& it, fmt::Formatter& f) {
  char buf[MAX_ESCAPE_LEN];
  return f.write_str(Str(buf, it.encode_remaining(buf)));
}
}  // namespace

usize EscapeUnicode::encode_remaining(char* out) const { return encode_all(*this, out); }
fmt::Result EscapeUnicode::fmt_display(fmt::Formatter& f) const { return display_all(*this, f); }
usize EscapeDefault::encode_remaining(char* out) const { return encode_all(*this, out); }
fmt::Result EscapeDefault::fmt_display(fmt::Formatter& f) const { return display_all(*this, f); }

EscapeDebug escape_debug_ext(char32_t c, bool escape_grapheme_extended) {
  switch (c) {
    case U'\t':
    case U'\r':
    case U'\n':
    case U'\\':
    case U'\'':
    case U'"': return EscapeDebug(escape_default(c));
    default: break;
  }
  // Must come before the printable test, or a mark that also counts as printable would be emitted
  // raw despite the flag.
  if (escape_grapheme_extended && is_grapheme_extended(c)) return EscapeDebug(EscapeDefault::unicode(c));
  if (unicode::printable::is_printable(c)) return EscapeDebug(EscapeDefault::printable(c));
  return EscapeDebug(EscapeDefault::unicode(c));
}

}  // namespace zorv::char_
