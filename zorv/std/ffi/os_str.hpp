// The operating system's native strings: on this platform arbitrary bytes, usually
// but not necessarily UTF-8. Program arguments, environment variables and paths are
// made of them.
//
//   `OsString`   an owned, growable byte string (`sys_common::os_str_bytes::Buf`)
//   `OsStr`      a view of one (`sys_common::os_str_bytes::Slice`, not owning)
//   `BoxOsStr`   an owned, exactly sized one (from `OsString::into_boxed_os_str`)
//
//   zorv::ffi::OsString s = zorv::ffi::OsString::from("name");
//   s.push(zorv::ffi::OsStr::from_str(".txt"));
//   if (zorv::Option<zorv::Str> text = s.to_str()) ...      // valid UTF-8 only
//   zorv::println("{}", s);        // lossy: U+FFFD for each bad sequence
//   zorv::println("{:?}", s);      // "a\xFF": escapes, bad bytes as \xHH
//
// Display pads (width, alignment) only when all the bytes are valid UTF-8. Both
// types compare equal to a `Str` or `String` holding the same bytes, in either
// order. Growth follows the vectors' policy (first capacity 8, doubling).
#pragma once

#include "zorv/std/sys_common/os_str_bytes.hpp"

namespace zorv::ffi {

class OsString;

class ZORV_API OsStr {
 public:
  using Inner = sys_common::os_str_bytes::Slice;

  // The empty string.
  constexpr OsStr() = default;
  constexpr OsStr(const u8* bytes, usize len) : inner_(bytes, len) {}
  constexpr explicit OsStr(Inner inner) : inner_(inner) {}
  static OsStr from_bytes(Slice<const u8> bytes) { return OsStr(Inner::from_u8_slice(bytes)); }
  // A view of the bytes of a text.
  static OsStr from_str(Str s) { return OsStr(Inner::from_str(s)); }

  Slice<const u8> as_bytes() const { return inner_.as_bytes(); }
  Inner as_inner() const { return inner_; }
  // The number of bytes.
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }

  // The bytes as text when they are valid UTF-8 (no copy), otherwise none.
  Option<Str> to_str() const { return inner_.to_str(); }
  // A view of the text when the bytes are valid UTF-8, otherwise a new string with
  // one U+FFFD for each bad sequence.
  CowStr to_string_lossy() const { return inner_.to_string_lossy(); }
  // A copy (capacity equal to the length).
  OsString to_os_string() const;
  // Whether every byte is below 0x80.
  bool is_ascii() const { return inner_.is_ascii(); }
  // Copies with A-Z changed to a-z (or a-z to A-Z); every other byte stays. The
  // in-place forms are `OsString::make_ascii_lowercase` / `make_ascii_uppercase`
  // (a view's bytes are not the view's to change).
  OsString to_ascii_lowercase() const;
  OsString to_ascii_uppercase() const;

  // The lossy Display form; `display()` names it where a value is expected.
  OsStr display() const { return *this; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return inner_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

  friend bool operator==(OsStr a, OsStr b) { return a.inner_ == b.inner_; }
  friend bool operator==(OsStr a, Str b) { return a == from_str(b); }
  friend bool operator==(OsStr a, const String& b) { return a == from_str(b.as_str()); }
  friend bool operator==(OsStr a, const char* b) { return a == from_str(Str(b)); }

 private:
  Inner inner_;
};

class ZORV_API BoxOsStr;

class ZORV_API OsString {
 public:
  using Inner = sys_common::os_str_bytes::Buf;

  // The empty string; no allocation.
  OsString() = default;
  explicit OsString(Inner&& inner) : inner_(std::move(inner)) {}
  // An empty string with room for `capacity` bytes.
  static OsString with_capacity(usize capacity) { return OsString(Inner::with_capacity(capacity)); }
  // Takes the bytes as they are.
  static OsString from_vec(Vec<u8>&& bytes) { return OsString(Inner(std::move(bytes))); }
  // A copy of the bytes of a text (the conversion from text never fails).
  static OsString from(Str s) { return OsStr::from_str(s).to_os_string(); }
  static OsString from(const char* s) { return from(Str(s)); }
  // Takes the buffer of a string without copying.
  static OsString from(String&& s) { return OsString(Inner::from_string(std::move(s))); }
  static OsString from_str(Str s) { return from(s); }
  OsString clone() const { return OsString(inner_.clone()); }

  OsStr as_os_str() const { return OsStr(inner_.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  const Inner& as_inner() const { return inner_; }
  Slice<const u8> as_bytes() const { return inner_.as_vec().as_slice(); }
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.len() == 0; }
  Option<Str> to_str() const { return as_os_str().to_str(); }
  CowStr to_string_lossy() const { return as_os_str().to_string_lossy(); }
  bool is_ascii() const { return as_os_str().is_ascii(); }
  OsString to_ascii_lowercase() const { return as_os_str().to_ascii_lowercase(); }
  OsString to_ascii_uppercase() const { return as_os_str().to_ascii_uppercase(); }

  // Gives up the string as its bytes.
  Vec<u8> into_vec() && { return std::move(inner_).into_vec(); }
  // The string as text without copying when its bytes are valid UTF-8; otherwise
  // the same OsString, unchanged, as the error.
  zorv::Result<String, OsString> into_string() &&;
  // The bytes in an exactly sized block (the capacity is shrunk to the length).
  BoxOsStr into_boxed_os_str() &&;

  // Appends the bytes of `s`.
  void push(OsStr s) { inner_.push_slice(s.as_inner()); }
  void push(Str s) { push(OsStr::from_str(s)); }
  // Empties the string, keeping its capacity.
  void clear() { inner_.clear(); }
  usize capacity() const { return inner_.capacity(); }
  // Room for at least `additional` more bytes (growth may round up); panics with
  // "capacity overflow" past isize::MAX bytes.
  void reserve(usize additional) { inner_.reserve(additional); }
  // Room for exactly `additional` more bytes, if not already there.
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  // In place: A-Z to a-z (or a-z to A-Z); every other byte stays.
  void make_ascii_lowercase() { inner_.make_ascii_lowercase(); }
  void make_ascii_uppercase() { inner_.make_ascii_uppercase(); }

  OsStr display() const { return as_os_str(); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return inner_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

  friend bool operator==(const OsString& a, const OsString& b) { return a.as_os_str() == b.as_os_str(); }
  friend bool operator==(const OsString& a, OsStr b) { return a.as_os_str() == b; }
  friend bool operator==(const OsString& a, Str b) { return a.as_os_str() == b; }
  friend bool operator==(const OsString& a, const String& b) { return a.as_os_str() == b.as_str(); }
  friend bool operator==(const OsString& a, const char* b) { return a.as_os_str() == Str(b); }

 private:
  Inner inner_;
};

// An owned OS string in a block of exactly its length (what `into_boxed_os_str`
// gives); it converts back with `into_os_string` without copying.
class ZORV_API BoxOsStr {
 public:
  // The empty string.
  BoxOsStr() = default;
  OsStr as_os_str() const { return OsStr(bytes_.data(), bytes_.len()); }
  operator OsStr() const { return as_os_str(); }
  usize len() const { return bytes_.len(); }
  OsString into_os_string() && { return OsString::from_vec(std::move(bytes_)); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return as_os_str().fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }
  friend bool operator==(const BoxOsStr& a, OsStr b) { return a.as_os_str() == b; }

 private:
  friend class OsString;
  explicit BoxOsStr(Vec<u8>&& exact) : bytes_(std::move(exact)) {}
  Vec<u8> bytes_;  // capacity == length
};

inline OsString OsStr::to_os_string() const { return OsString(inner_.to_owned()); }
inline OsString OsStr::to_ascii_lowercase() const { return OsString(inner_.to_ascii_lowercase()); }
inline OsString OsStr::to_ascii_uppercase() const { return OsString(inner_.to_ascii_uppercase()); }

inline zorv::Result<String, OsString> OsString::into_string() && {
  zorv::Result<String, Inner> r = std::move(inner_).into_string();
  if (r.is_err()) return Err(OsString(std::move(r.error())));
  return Ok(std::move(r.value()));
}

inline BoxOsStr OsString::into_boxed_os_str() && {
  Vec<u8> v = std::move(inner_).into_vec();
  v.shrink_to_fit();
  return BoxOsStr(std::move(v));
}

}  // namespace zorv::ffi
