// `Str`: the library's UTF-8 string view (a pointer and a byte length, not owning,
// not NUL-terminated). Every text the library hands out or takes in is a `Str`.
// It converts implicitly from string literals, `const char*`, and any contiguous
// run of `char` with `data()` and `size()` (`std::string`, `std::string_view`); the
// view borrows, so the source must outlive it. It converts to `std::string_view`.
//
// The rest of the text toolkit sits beside this header:
//   zorv/core/str/converts.hpp     from_utf8 (bytes to a checked view), Utf8Error
//   zorv/core/str/lossy.hpp        Utf8Lossy: bytes shown with U+FFFD for bad sequences
//   zorv/core/str/slicing.hpp      is_char_boundary, checked slicing and its panics
//   zorv/core/str/iter.hpp         chars, char_indices, encode_utf16
//   zorv/core/str/escape.hpp       escape_debug / escape_default / escape_unicode
//   zorv/alloc/string_utf8.hpp     String::from_utf8, from_utf8_lossy, from_utf16
//   zorv/alloc/str.hpp             to_lowercase, to_uppercase
#pragma once

#include <compare>
#include <concepts>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "zorv/core/types.hpp"

namespace zorv {

class Str;

namespace internal {
// A contiguous run of `char` that is not a `Str` itself: `data()` points at `char`
// and `size()` counts them (std::string, std::string_view, ...).
template <class R>
concept CharBuffer = !std::is_same_v<std::remove_cvref_t<R>, Str> && requires(const R& r) {
  { r.data() } -> std::same_as<const char*>;
  { r.size() } -> std::convertible_to<usize>;
};
}  // namespace internal

class Str {
 public:
  constexpr Str() : ptr_(""), len_(0) {}
  // The bytes must be UTF-8; the view does not check.
  constexpr Str(const char* ptr, usize len) : ptr_(ptr), len_(len) {}
  constexpr Str(const char* cstr) : ptr_(cstr), len_(__builtin_strlen(cstr)) {}
  constexpr Str(std::string_view s) : ptr_(s.data()), len_(s.size()) {}
  // A view of `s`'s characters, e.g. a `std::string` (which must outlive the view).
  template <internal::CharBuffer R>
  constexpr Str(const R& s) : ptr_(s.data()), len_(static_cast<usize>(s.size())) {}

  constexpr const char* data() const { return ptr_; }
  const u8* bytes() const { return reinterpret_cast<const u8*>(ptr_); }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr const char* begin() const { return ptr_; }
  constexpr const char* end() const { return ptr_ + len_; }
  constexpr operator std::string_view() const { return {ptr_, len_}; }

  // The view of bytes [from, from + n); the caller guarantees the range and the
  // character boundaries.
  constexpr Str slice_unchecked(usize from, usize n) const { return {ptr_ + from, n}; }

  friend constexpr bool operator==(Str a, Str b) {
    return a.len_ == b.len_ && std::string_view(a) == std::string_view(b);
  }
  friend constexpr std::strong_ordering operator<=>(Str a, Str b) {
    return std::string_view(a) <=> std::string_view(b);
  }
  // Against std::string, std::string_view and the like, without the detour through
  // a conversion that would make `s == std::string_view(...)` ambiguous.
  template <internal::CharBuffer R>
  friend constexpr bool operator==(Str a, const R& b) {
    return a == Str(b);
  }
  template <internal::CharBuffer R>
  friend constexpr std::strong_ordering operator<=>(Str a, const R& b) {
    return a <=> Str(b);
  }

 private:
  const char* ptr_;
  usize len_;
};

namespace str {

// Number of Unicode scalar values in `s`: the bytes that are not UTF-8 continuation
// bytes, counted eight bytes at a time.
ZORV_API usize count_chars(Str s);

// Byte length of the prefix of `s` holding its first `n` characters (all of `s` if
// it is shorter).
ZORV_API usize char_prefix_len(Str s, usize n);

// Decodes the character starting at `*pos` (which must be a character boundary of
// valid UTF-8) and moves `*pos` past it.
inline char32_t next_code_point(const u8* bytes, usize* pos) {
  u32 b0 = bytes[(*pos)++];
  if (b0 < 0x80) return b0;
  u32 b1 = bytes[(*pos)++] & 0x3F;
  if (b0 < 0xE0) return ((b0 & 0x1F) << 6) | b1;
  u32 b2 = bytes[(*pos)++] & 0x3F;
  if (b0 < 0xF0) return ((b0 & 0x0F) << 12) | (b1 << 6) | b2;
  u32 b3 = bytes[(*pos)++] & 0x3F;
  return ((b0 & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3;
}

// Writes the UTF-8 encoding of `c` into `out` (room for 4 bytes); returns its length.
constexpr usize encode_utf8(char32_t c, char* out) {
  u32 v = c;
  if (v < 0x80) {
    out[0] = char(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = char(0xC0 | (v >> 6));
    out[1] = char(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = char(0xE0 | (v >> 12));
    out[1] = char(0x80 | ((v >> 6) & 0x3F));
    out[2] = char(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (v >> 18));
  out[1] = char(0x80 | ((v >> 12) & 0x3F));
  out[2] = char(0x80 | ((v >> 6) & 0x3F));
  out[3] = char(0x80 | (v & 0x3F));
  return 4;
}

}  // namespace str
}  // namespace zorv
