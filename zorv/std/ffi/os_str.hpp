// The operating system's native strings: on this platform arbitrary bytes, usually
// but not necessarily UTF-8. Program arguments, environment variables and paths are
// made of them.
//
//   `OsString`  an owned, growable byte string (a Vec<u8>)
//   `OsStr`     a view of one (pointer and length, not owning)
//
// `to_str()` gives the text when the bytes are valid UTF-8. The Debug form quotes
// the text with the usual character escapes and shows each byte of an invalid
// sequence as "\xHH": the bytes 61 FF give "a\xFF". Both compare equal to a `Str`
// with the same bytes.
#pragma once

#include "zorv/alloc/string.hpp"

namespace zorv::ffi {

class OsString;

class OsStr {
 public:
  constexpr OsStr() : ptr_(nullptr), len_(0) {}
  constexpr OsStr(const u8* bytes, usize len) : ptr_(bytes), len_(len) {}
  static OsStr from_bytes(Slice<const u8> bytes) { return OsStr(bytes.data(), bytes.len()); }
  // A view of the bytes of a text.
  static OsStr from_str(Str s) { return OsStr(s.bytes(), s.len()); }

  Slice<const u8> as_bytes() const { return {ptr_, len_}; }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  // The bytes as text when they are valid UTF-8 (no copy), otherwise none.
  ZORV_API Option<Str> to_str() const;
  ZORV_API OsString to_os_string() const;

  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend bool operator==(OsStr a, OsStr b) {
    return a.len_ == b.len_ && (a.len_ == 0 || std::memcmp(a.ptr_, b.ptr_, a.len_) == 0);
  }
  friend bool operator==(OsStr a, Str b) { return a == from_str(b); }

 private:
  const u8* ptr_;
  usize len_;
};

class OsString {
 public:
  OsString() = default;
  // Takes the bytes as they are.
  static OsString from_vec(Vec<u8>&& bytes) { return OsString(std::move(bytes)); }
  // A copy of the bytes of a text.
  static OsString from(Str s) { return from_vec(String::from(s).into_bytes()); }
  // Takes the buffer of a string without copying.
  static OsString from(String&& s) { return from_vec(std::move(s).into_bytes()); }
  OsString clone() const { return OsString(buf_.clone()); }

  OsStr as_os_str() const { return OsStr(buf_.data(), buf_.len()); }
  operator OsStr() const { return as_os_str(); }
  Slice<const u8> as_bytes() const { return buf_.as_slice(); }
  usize len() const { return buf_.len(); }
  bool is_empty() const { return buf_.is_empty(); }
  Option<Str> to_str() const { return as_os_str().to_str(); }
  // Gives up the string as its bytes.
  Vec<u8> into_vec() && { return std::move(buf_); }
  // The string as text without copying when its bytes are valid UTF-8; otherwise
  // the same OsString, unchanged, as the error.
  ZORV_API zorv::Result<String, OsString> into_string() &&;
  // Appends the bytes of `s`.
  void push(OsStr s) { buf_.extend_from_slice(s.as_bytes()); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

  friend bool operator==(const OsString& a, const OsString& b) { return a.as_os_str() == b.as_os_str(); }
  friend bool operator==(const OsString& a, OsStr b) { return a.as_os_str() == b; }
  friend bool operator==(const OsString& a, Str b) { return a.as_os_str() == b; }

 private:
  explicit OsString(Vec<u8>&& bytes) : buf_(std::move(bytes)) {}
  Vec<u8> buf_;
};

}  // namespace zorv::ffi
