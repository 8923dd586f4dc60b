// Character boundaries and checked slicing of string views:
//
//   str::is_char_boundary(s, i)   whether byte index i may start or end a slice
//   str::slice(s, begin, end)     the view of bytes [begin, end); panics at the
//                                 caller unless begin <= end <= len and both are
//                                 character boundaries
//   str::get(s, begin, end)       the same without panicking: None instead
//
// The panic messages (built by `slice_error_fail`), with s the text (cut to its
// first 256 bytes, at a character boundary, and followed by "[...]" when longer):
//   "byte index {} is out of bounds of `{s}`"
//   "begin <= end ({} <= {}) when slicing `{s}`"
//   "byte index {} is not a char boundary; it is inside {c:?} (bytes {a..b}) of `{s}`"
#pragma once

#include "zorv/core/panic/location.hpp"
#include "zorv/core/str/validations.hpp"

namespace zorv::str {

constexpr bool is_char_boundary(Str s, usize index) {
  if (index == 0 || index == s.len()) return true;
  if (index > s.len()) return false;
  return !validations::utf8_is_cont_byte(u8(s.data()[index]));
}

// Panics with the message describing why [begin, end) cannot slice `s`.
[[noreturn]] ZORV_API void slice_error_fail(Str s, usize begin, usize end, const panic::Location& loc);
// "attempted to index str up to maximum usize": an inclusive range ending at the
// largest index cannot be turned into an exclusive one.
[[noreturn]] ZORV_API void str_index_overflow_fail(const panic::Location& loc);

inline Option<Str> get(Str s, usize begin, usize end) {
  if (begin > end || !is_char_boundary(s, begin) || !is_char_boundary(s, end)) return None;
  return Some(s.slice_unchecked(begin, end - begin));
}
inline Str slice(Str s, usize begin, usize end, panic::Location loc = panic::Location::caller()) {
  if (begin > end || !is_char_boundary(s, begin) || !is_char_boundary(s, end)) [[unlikely]]
    slice_error_fail(s, begin, end, loc);
  return s.slice_unchecked(begin, end - begin);
}
// [begin, len)
inline Str slice_from(Str s, usize begin, panic::Location loc = panic::Location::caller()) {
  return slice(s, begin, s.len(), loc);
}
// [0, end)
inline Str slice_to(Str s, usize end, panic::Location loc = panic::Location::caller()) {
  return slice(s, 0, end, loc);
}
// [begin, last]
inline Str slice_inclusive(Str s, usize begin, usize last, panic::Location loc = panic::Location::caller()) {
  if (last == usize(-1)) [[unlikely]]
    str_index_overflow_fail(loc);
  return slice(s, begin, last + 1, loc);
}

}  // namespace zorv::str
