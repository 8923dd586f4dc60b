// The byte representation behind the OS strings of platforms whose native strings
// are arbitrary bytes:
//
//   `Buf`    an owned, growable byte vector (the storage of `ffi::OsString`)
//   `Slice`  a view of bytes (the storage of `ffi::OsStr`)
//
// No invariant holds on the bytes. Display is the lossy UTF-8 form (U+FFFD for each
// bad sequence; width and alignment apply only when all of it is valid); Debug is
// `bytestring::debug_fmt_bytestring`. The ASCII case changes go 32 bytes per step
// where the length allows and give the same bytes as changing each byte alone.
#pragma once

#include "zorv/alloc/string.hpp"

namespace zorv::sys_common::os_str_bytes {

class Buf;

class ZORV_API Slice {
 public:
  constexpr Slice() : ptr_(nullptr), len_(0) {}
  constexpr Slice(const u8* bytes, usize len) : ptr_(bytes), len_(len) {}
  static Slice from_u8_slice(zorv::Slice<const u8> bytes) { return Slice(bytes.data(), bytes.len()); }
  static Slice from_str(Str s) { return Slice(s.bytes(), s.len()); }

  zorv::Slice<const u8> as_bytes() const { return {ptr_, len_}; }
  const u8* data() const { return ptr_; }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }

  // The bytes as text when they are valid UTF-8 (a view, no copy), otherwise none.
  Option<Str> to_str() const;
  // A view of the text when valid, else a new string with U+FFFD per bad sequence.
  CowStr to_string_lossy() const;
  // A copy with capacity equal to the length.
  Buf to_owned() const;
  bool is_ascii() const;
  // Copies with A-Z changed to a-z (or a-z to A-Z); other bytes stay.
  Buf to_ascii_lowercase() const;
  Buf to_ascii_uppercase() const;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend bool operator==(Slice a, Slice b) {
    return a.len_ == b.len_ && (a.len_ == 0 || std::memcmp(a.ptr_, b.ptr_, a.len_) == 0);
  }

 private:
  const u8* ptr_;
  usize len_;
};

class ZORV_API Buf {
 public:
  Buf() = default;
  explicit Buf(Vec<u8>&& inner) : inner_(std::move(inner)) {}
  static Buf with_capacity(usize capacity) { return Buf(Vec<u8>::with_capacity(capacity)); }
  static Buf from_string(String&& s) { return Buf(std::move(s).into_bytes()); }
  Buf clone() const { return Buf(inner_.clone()); }

  Slice as_slice() const { return Slice(inner_.data(), inner_.len()); }
  // The bytes for changing in place (the length cannot change through it).
  zorv::Slice<u8> as_mut_bytes() { return inner_.as_slice(); }
  const Vec<u8>& as_vec() const { return inner_; }
  Vec<u8> into_vec() && { return std::move(inner_); }
  // The bytes as a string without copying when valid UTF-8; otherwise the same
  // buffer, unchanged, as the error.
  zorv::Result<String, Buf> into_string() &&;

  usize len() const { return inner_.len(); }
  usize capacity() const { return inner_.capacity(); }
  void push_slice(Slice s) { inner_.extend_from_slice(zorv::Slice<const u8>(s.data(), s.len())); }
  void clear() { inner_.clear(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  void make_ascii_lowercase();
  void make_ascii_uppercase();

  fmt::Result fmt_display(fmt::Formatter& f) const { return as_slice().fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_slice().fmt_debug(f); }

 private:
  Vec<u8> inner_;
};

// The in-place ASCII case changes over any byte buffer: A-Z to a-z (or a-z to A-Z),
// every other byte unchanged; 32 bytes per step, then byte by byte.
ZORV_API void make_ascii_lowercase(zorv::Slice<u8> bytes);
ZORV_API void make_ascii_uppercase(zorv::Slice<u8> bytes);

}  // namespace zorv::sys_common::os_str_bytes
