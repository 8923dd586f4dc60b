// `String`: an owned, growable UTF-8 string, a vector of bytes (first capacity 8,
// doubling). Views of it are `Str`. `StringWriter` is the `fmt::Write` sink that
// appends to a string.
//
//   String s = String::from("key");        // also from a std::string or Str
//   s += '=';                              // a character, UTF-8 encoded
//   s += value;                            // anything that is a Str
//   String line = std::move(s) + "\n";     // reuses s's buffer
//   std::string_view v = line;             // interop both ways; compares with ==
#pragma once

#include "zorv/alloc/vec.hpp"

namespace zorv {

class FromUtf8Error;
class FromUtf16Error;
class CowStr;

class String {
 public:
  String() = default;
  static String with_capacity(usize capacity) { return String(Vec<u8>::with_capacity(capacity)); }
  // A copy of `s`, with capacity equal to its length.
  static String from(Str s) {
    String out = with_capacity(s.len());
    out.push_str(s);
    return out;
  }
  // Takes bytes the caller guarantees to be UTF-8.
  static String from_utf8_unchecked(Vec<u8>&& bytes) { return String(std::move(bytes)); }
  String clone() const { return String(vec_.clone()); }

  // The checked conversions from bytes and UTF-16 (zorv/alloc/string_utf8.hpp,
  // included at the end of this header).
  static zorv::Result<String, FromUtf8Error> from_utf8(Vec<u8>&& bytes);
  ZORV_API static CowStr from_utf8_lossy(Slice<const u8> bytes);
  ZORV_API static zorv::Result<String, FromUtf16Error> from_utf16(Slice<const u16> units);
  ZORV_API static String from_utf16_lossy(Slice<const u16> units);

  Str as_str() const { return Str(reinterpret_cast<const char*>(vec_.data()), vec_.len()); }
  operator Str() const { return as_str(); }
  operator std::string_view() const { return as_str(); }
  const Vec<u8>& as_bytes() const { return vec_; }
  // The bytes for in-place editing; the caller keeps them valid UTF-8 by the time
  // the string is used as text again.
  Vec<u8>& as_mut_vec() { return vec_; }
  // Gives up the string as its bytes.
  Vec<u8> into_bytes() && { return std::move(vec_); }
  const char* data() const { return reinterpret_cast<const char*>(vec_.data()); }
  usize len() const { return vec_.len(); }
  bool is_empty() const { return vec_.is_empty(); }
  usize capacity() const { return vec_.capacity(); }

  // Appends `s`, which may be a view of this string itself (`s += s`): the view is
  // re-aimed at the new block when the string grows.
  void push_str(Str s) {
    if (s.len() > vec_.capacity() - vec_.len()) {
      const usize offset = reinterpret_cast<usize>(s.data()) - reinterpret_cast<usize>(vec_.data());
      const bool inside = offset < vec_.len();
      vec_.reserve(s.len());
      if (inside) s = Str(data() + offset, s.len());
    }
    vec_.extend_from_slice(Slice<const u8>(s.bytes(), s.len()));
  }
  void push(char32_t c) {
    char buf[4];
    push_str(Str(buf, str::encode_utf8(c, buf)));
  }
  // Appends `s` (or the UTF-8 form of `c`); amortised constant time per byte.
  String& operator+=(Str s) {
    push_str(s);
    return *this;
  }
  String& operator+=(char32_t c) {
    push(c);
    return *this;
  }
  // `a + b`: a string holding a then b. From an rvalue the left string is extended
  // in place and handed on, so a chain `String::from(x) + y + z` reuses one buffer;
  // from an lvalue the left side is copied first (with room for both).
  friend String operator+(String&& a, Str b) {
    a.push_str(b);
    return std::move(a);
  }
  friend String operator+(const String& a, Str b) {
    String out = with_capacity(a.len() + b.len());
    out.push_str(a.as_str());
    out.push_str(b);
    return out;
  }

  void clear() { vec_.clear(); }
  void reserve(usize additional) { vec_.reserve(additional); }
  void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
  zorv::Result<Unit, collections::TryReserveError> try_reserve(usize additional) {
    return vec_.try_reserve(additional);
  }
  void shrink_to_fit() { vec_.shrink_to_fit(); }

  friend bool operator==(const String& a, const String& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const String& a, Str b) { return a.as_str() == b; }
  friend bool operator==(const String& a, const char* b) { return a.as_str() == Str(b); }
  // std::string, std::string_view and the like, compared without an ambiguous detour
  // through either side's conversions.
  template <internal::CharBuffer R>
  friend bool operator==(const String& a, const R& b) {
    return a.as_str() == Str(b);
  }
  friend auto operator<=>(const String& a, const String& b) { return a.as_str() <=> b.as_str(); }

 private:
  explicit String(Vec<u8>&& v) : vec_(std::move(v)) {}
  Vec<u8> vec_;
};

namespace fmt {
// Appends everything written to a string.
class ZORV_API StringWriter final : public Write {
 public:
  explicit StringWriter(String& s) : s_(&s) {}
  Result write_str(Str s) override;
  Result write_char(char32_t c) override;

 private:
  String* s_;
};

template <>
struct Display<String> {
  static Result fmt(const String& s, Formatter& f) { return display_str(s.as_str(), f); }
};
template <>
struct Debug<String> {
  static Result fmt(const String& s, Formatter& f) { return debug_str(s.as_str(), f); }
};
}  // namespace fmt

}  // namespace zorv

#include "zorv/alloc/string_utf8.hpp"
