/*
 * Appends formatted output to the borrowed string, always reporting Ok.
 */
#include "zorv/alloc/string.hpp"

namespace zorv::fmt {

Result StringWriter::write_str(Str s) {
  s_->push_str(s);
  return Ok();
}

Result StringWriter::write_char(char32_t c) {
  s_->push(c);
  return Ok();
}

}  // namespace zorv::fmt
