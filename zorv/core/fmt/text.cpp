// Display and Debug of text, characters and booleans. The debug forms quote the
// text and escape each character by char_::escape_debug (zorv/core/char/escape.cpp,
// the one place of the escaping rule).
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/char/escape.hpp"
#include "zorv/core/str/escape.hpp"

namespace zorv::fmt {

Result display_str(Str s, Formatter& f) { return f.pad(s); }

Result debug_str(Str s, Formatter& f) {
  ZORV_TRY(f.write_char(U'"'));
  ZORV_TRY(str::debug_escaped(s, f));
  return f.write_char(U'"');
}

Result display_char(char32_t c, Formatter& f) {
  if (f.width().is_none() && f.precision().is_none()) return f.write_char(c);
  char buf[4];
  return f.pad(Str(buf, str::encode_utf8(c, buf)));
}

Result debug_char(char32_t c, Formatter& f) {
  ZORV_TRY(f.write_char(U'\''));
  ZORV_TRY(char_::escape_debug(c).fmt_display(f));
  return f.write_char(U'\'');
}

Result display_bool(bool b, Formatter& f) { return f.pad(b ? "true" : "false"); }

}  // namespace zorv::fmt
