// The checked ways from bytes and UTF-16 to an owned `String`:
//
//   String::from_utf8(std::move(bytes))   Ok(string reusing the buffer) or
//                                         Err(FromUtf8Error), which gives the
//                                         vector back intact through into_bytes()
//   String::from_utf8_lossy(bytes)        a `CowStr`: a view of the input when it is
//                                         valid (no allocation), else a new string
//                                         with one U+FFFD per bad sequence
//   String::from_utf16(units)             Ok(string) or Err(FromUtf16Error) at the
//                                         first unpaired surrogate
//   String::from_utf16_lossy(units)       unpaired surrogates become U+FFFD
//
// This header is included by zorv/alloc/string.hpp; including either is enough.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/core/str/converts.hpp"

namespace zorv {

// A failed `String::from_utf8`: the rejected bytes and why.
// Display: that of the Utf8Error; description: "invalid utf-8";
// Debug: "FromUtf8Error { bytes: [..], error: Utf8Error { .. } }".
class ZORV_API FromUtf8Error {
 public:
  FromUtf8Error(Vec<u8>&& bytes, str::Utf8Error error) : bytes_(std::move(bytes)), error_(error) {}
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  // The vector given to `from_utf8`, unchanged.
  Vec<u8> into_bytes() && { return std::move(bytes_); }
  str::Utf8Error utf8_error() const { return error_; }
  Str description() const { return "invalid utf-8"; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return error_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const FromUtf8Error& a, const FromUtf8Error& b) {
    return a.error_ == b.error_ && a.bytes_ == b.bytes_;
  }

 private:
  Vec<u8> bytes_;
  str::Utf8Error error_;
};

// A failed `String::from_utf16`.
// Display: "invalid utf-16: lone surrogate found"; description: "invalid utf-16";
// Debug: "FromUtf16Error(())".
class ZORV_API FromUtf16Error {
 public:
  Str description() const { return "invalid utf-16"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(FromUtf16Error, FromUtf16Error) { return true; }
};

// Text that is either borrowed (a `Str` view whose bytes the caller keeps alive) or
// owned (a `String`). Display and Debug are those of the text.
class CowStr {
 public:
  static CowStr borrowed(Str s) { return CowStr(s); }
  static CowStr owned(String s) { return CowStr(std::move(s)); }

  bool is_borrowed() const { return !is_owned_; }
  bool is_owned() const { return is_owned_; }
  Str as_str() const { return is_owned_ ? owned_.as_str() : borrowed_; }
  operator Str() const { return as_str(); }
  // The text as a string of its own (a copy when borrowed).
  String into_owned() && { return is_owned_ ? std::move(owned_) : String::from(borrowed_); }
  CowStr clone() const { return is_owned_ ? CowStr(owned_.clone()) : CowStr(borrowed_); }

  fmt::Result fmt_display(fmt::Formatter& f) const { return fmt::display_str(as_str(), f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt::debug_str(as_str(), f); }
  friend bool operator==(const CowStr& a, Str b) { return a.as_str() == b; }
  friend bool operator==(const CowStr& a, const CowStr& b) { return a.as_str() == b.as_str(); }

 private:
  explicit CowStr(Str s) : borrowed_(s), is_owned_(false) {}
  explicit CowStr(String s) : owned_(std::move(s)), is_owned_(true) {}
  Str borrowed_;
  String owned_;
  bool is_owned_;
};

inline zorv::Result<String, FromUtf8Error> String::from_utf8(Vec<u8>&& bytes) {
  zorv::Result<Unit, str::Utf8Error> r = str::validations::run_utf8_validation(bytes.data(), bytes.len());
  if (r.is_err()) return Err(FromUtf8Error(std::move(bytes), r.error()));
  return Ok(String(std::move(bytes)));
}

}  // namespace zorv
