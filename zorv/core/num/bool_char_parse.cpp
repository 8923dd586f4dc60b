/*
 * Turns text into a bool or a single character, with error values that format themselves for
 * display and debugging. Both parsers must match the whole text, so nothing is trimmed or skipped.
 */
#include "zorv/core/num/bool_char_parse.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::str {

Str ParseBoolError::description() const { return "failed to parse bool"; }

fmt::Result ParseBoolError::fmt_display(fmt::Formatter& f) const {
  return f.pad("provided string was not `true` or `false`");
}

fmt::Result ParseBoolError::fmt_debug(fmt::Formatter& f) const {
  // The class stores nothing, so a unit value is passed for the printed field.
  return f.debug_struct("ParseBoolError").field("_priv", Unit{}).finish();
}

Result<bool, ParseBoolError> parse_bool(Str s) {
  if (s == Str("true")) return Ok(true);
  if (s == Str("false")) return Ok(false);
  return Err(ParseBoolError());
}

}  // namespace zorv::str

namespace zorv::char_ {

Str ParseCharError::description() const {
  return kind_ == CharErrorKind::EmptyString ? Str("cannot parse char from empty string")
                                             : Str("too many characters in string");
}

fmt::Result ParseCharError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }

fmt::Result ParseCharError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseCharError").field("kind", kind_).finish();
}

Result<char32_t, ParseCharError> parse_char(Str s) {
  // Checked before decoding, so the decoder has at least one byte to read.
  if (s.is_empty()) return Err(ParseCharError(CharErrorKind::EmptyString));
  usize pos = 0;
  const char32_t c = str::next_code_point(s.bytes(), &pos);
  // Both sides count bytes: "é" ends at 2 of 2 and passes, "ab" stops at 1 of 2 and fails.
  if (pos != s.len()) return Err(ParseCharError(CharErrorKind::TooManyChars));
  return Ok(c);
}

}  // namespace zorv::char_
