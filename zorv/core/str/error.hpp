// `Utf8Error`: why a byte sequence is not UTF-8, reported by every conversion from
// bytes to text.
//
//   valid_up_to()  the length of the longest valid prefix: the index where the bad
//                  sequence starts
//   error_len()    the length of the bad sequence (1 to 3 bytes), or absent when the
//                  input ended in the middle of a sequence that was valid so far (so
//                  more input could complete it)
//
// Display: "invalid utf-8 sequence of {error_len} bytes from index {valid_up_to}" or
// "incomplete utf-8 byte sequence from index {valid_up_to}".
// Debug: "Utf8Error { valid_up_to: 2, error_len: Some(1) }".
#pragma once

#include "zorv/core/fmt/traits.hpp"

namespace zorv::str {

class ZORV_API Utf8Error {
 public:
  constexpr Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len) {}

  constexpr usize valid_up_to() const { return valid_up_to_; }
  constexpr Option<usize> error_len() const {
    if (error_len_.is_none()) return None;
    return Some(usize(*error_len_));
  }
  // The fixed legacy text: "invalid utf-8: corrupt contents".
  constexpr Str description() const { return "invalid utf-8: corrupt contents"; }

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend constexpr bool operator==(const Utf8Error&, const Utf8Error&) = default;

 private:
  usize valid_up_to_;
  Option<u8> error_len_;
};

}  // namespace zorv::str
