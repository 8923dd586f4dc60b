/*
 * Writes a UTF-8 decoding error as a user message or a debug struct, returning the formatter's
 * result to the caller.
 */
#include "zorv/core/str/error.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/str/internal_fmt.hpp"

namespace zorv::str {

fmt::Result Utf8Error::fmt_display(fmt::Formatter& f) const {
  // The length is read only when present; length 1 at index 2 gives "sequence of 1 bytes from
  // index 2", with no singular form.
  if (error_len_.is_some())
    return internal::write_to(f, "invalid utf-8 sequence of {} bytes from index {}", *error_len_, valid_up_to_);
  return internal::write_to(f, "incomplete utf-8 byte sequence from index {}", valid_up_to_);
}

fmt::Result Utf8Error::fmt_debug(fmt::Formatter& f) const {
  internal::DebugOption<u8> len{error_len_};
  return f.debug_struct("Utf8Error").field("valid_up_to", valid_up_to_).field("error_len", len).finish();
}

}  // namespace zorv::str
