// From bytes to text:
//
//   str::from_utf8(bytes)            Ok(view of the same bytes) or Err(Utf8Error)
//   str::from_utf8_mut(bytes)        the same for a mutable view
//   str::from_utf8_unchecked(bytes)  no check: the caller guarantees UTF-8
//
// Validation is O(n) and allocation-free; ASCII runs go 64 bytes per step.
#pragma once

#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/validations.hpp"

namespace zorv::str {

// A mutable view of UTF-8 text: the bytes may be changed in place only in ways
// that keep them UTF-8 (such as ASCII case changes).
class StrMut {
 public:
  constexpr StrMut() : ptr_(nullptr), len_(0) {}
  // The bytes must be UTF-8; the view does not check.
  constexpr StrMut(char* ptr, usize len) : ptr_(ptr), len_(len) {}
  constexpr char* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr Str as_str() const { return ptr_ ? Str(ptr_, len_) : Str(); }
  constexpr operator Str() const { return as_str(); }
  // Changes ASCII letters to upper or lower case; other characters stay.
  void make_ascii_uppercase() const {
    for (usize i = 0; i < len_; ++i)
      if (ptr_[i] >= 'a' && ptr_[i] <= 'z') ptr_[i] = char(ptr_[i] - 0x20);
  }
  void make_ascii_lowercase() const {
    for (usize i = 0; i < len_; ++i)
      if (ptr_[i] >= 'A' && ptr_[i] <= 'Z') ptr_[i] = char(ptr_[i] + 0x20);
  }

 private:
  char* ptr_;
  usize len_;
};

inline Str from_utf8_unchecked(Slice<const u8> v) {
  // An empty view may have a null pointer; a Str never does.
  return v.data() ? Str(reinterpret_cast<const char*>(v.data()), v.len()) : Str();
}
inline StrMut from_utf8_unchecked_mut(Slice<u8> v) { return StrMut(reinterpret_cast<char*>(v.data()), v.len()); }

inline zorv::Result<Str, Utf8Error> from_utf8(Slice<const u8> v) {
  zorv::Result<Unit, Utf8Error> r = validations::run_utf8_validation(v.data(), v.len());
  if (r.is_err()) return Err(r.error());
  return Ok(from_utf8_unchecked(v));
}
inline zorv::Result<StrMut, Utf8Error> from_utf8_mut(Slice<u8> v) {
  zorv::Result<Unit, Utf8Error> r = validations::run_utf8_validation(v.data(), v.len());
  if (r.is_err()) return Err(r.error());
  return Ok(from_utf8_unchecked_mut(v));
}

}  // namespace zorv::str
