// Unicode questions about one character, and its case conversions:
//
//   char_::is_alphabetic(c)  is_lowercase  is_uppercase  is_whitespace
//   char_::is_alphanumeric   is_numeric    is_control    is_grapheme_extended
//   char_::to_lowercase(c)   / to_uppercase(c)
//
// The predicates answer ASCII inline and look the rest up in the Unicode 13.0.0
// tables (zorv/core/unicode/unicode_data.hpp). `to_lowercase` / `to_uppercase`
// give iterators over the one to three characters of the mapping ('İ' lowercases
// to "i\u{307}", 'ß' uppercases to "SS"), printable with Display. The one
// context-dependent rule, final sigma, is applied by the string conversions
// (str::to_lowercase in zorv/alloc/str.hpp), not here.
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/str/iter_range.hpp"
#include "zorv/core/unicode/unicode_data.hpp"

namespace zorv::char_ {

constexpr bool is_ascii(char32_t c) { return c < 0x80; }

inline bool is_alphabetic(char32_t c) {
  if ((c | 0x20) >= U'a' && (c | 0x20) <= U'z') return true;
  return c > 0x7F && unicode::alphabetic::lookup(c);
}
inline bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= U'a' && c <= U'z';
  return unicode::lowercase::lookup(c);
}
inline bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return unicode::uppercase::lookup(c);
}
// White_Space: in ASCII the space and U+0009-U+000D.
inline bool is_whitespace(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return unicode::white_space::lookup(c);
}
// General categories Nd, Nl and No.
inline bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= U'0' && c <= U'9';
  return unicode::n::lookup(c);
}
inline bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }
// General category Cc.
constexpr bool is_control(char32_t c) { return unicode::cc::lookup(c); }
// Grapheme_Extend (combining marks and the like; none below U+0300).
inline bool is_grapheme_extended(char32_t c) { return c >= 0x300 && unicode::grapheme_extend::lookup(c); }
inline bool is_cased(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
  return unicode::cased::lookup(c);
}
inline bool is_case_ignorable(char32_t c) { return unicode::case_ignorable::lookup(c); }

// The characters of a case mapping still to come: three, two, one or none.
class CaseMappingIter {
 public:
  // From a mapping triple, whose unused places are U+0000 (never the first).
  explicit constexpr CaseMappingIter(const unicode::conversions::Mapping& m)
      : chars_{m[0], m[1], m[2]}, front_(0), back_(m[2] != 0 ? 3 : m[1] != 0 ? 2 : 1) {}
  constexpr Option<char32_t> next() {
    if (front_ == back_) return None;
    return Some(chars_[front_++]);
  }
  constexpr Option<char32_t> next_back() {
    if (front_ == back_) return None;
    return Some(chars_[--back_]);
  }
  constexpr usize len() const { return usize(back_ - front_); }
  // The remaining characters as UTF-8 into `out` (room for 12 bytes).
  constexpr usize encode_remaining(char* out) const {
    usize n = 0;
    for (u8 i = front_; i < back_; ++i) n += str::encode_utf8(chars_[i], out + n);
    return n;
  }

 private:
  char32_t chars_[3];
  u8 front_, back_;
};

#define ZORV_CASE_ITER_(Name)                                                               \
  class Name : public zorv::internal::NextRange<Name, char32_t> {                                 \
   public:                                                                                  \
    explicit constexpr Name(CaseMappingIter it) : it_(it) {}                                \
    constexpr Option<char32_t> next() { return it_.next(); }                                \
    constexpr Option<char32_t> next_back() { return it_.next_back(); }                      \
    constexpr usize len() const { return it_.len(); }                                       \
    fmt::Result fmt_display(fmt::Formatter& f) const {                                      \
      char buf[12];                                                                         \
      return f.write_str(Str(buf, it_.encode_remaining(buf)));                              \
    }                                                                                       \
                                                                                            \
   private:                                                                                 \
    CaseMappingIter it_;                                                                    \
  };
// The lower-case mapping of a character (iterator and Display).
ZORV_CASE_ITER_(ToLowercase)
// The upper-case mapping of a character (iterator and Display).
ZORV_CASE_ITER_(ToUppercase)
#undef ZORV_CASE_ITER_

inline unicode::conversions::Mapping lower_mapping(char32_t c) {
  if (c < 0x80) return {{(c >= U'A' && c <= U'Z') ? c + 0x20 : c, 0, 0}};
  return unicode::conversions::to_lower(c);
}
inline unicode::conversions::Mapping upper_mapping(char32_t c) {
  if (c < 0x80) return {{(c >= U'a' && c <= U'z') ? c - 0x20 : c, 0, 0}};
  return unicode::conversions::to_upper(c);
}
inline ToLowercase to_lowercase(char32_t c) { return ToLowercase(CaseMappingIter(lower_mapping(c))); }
inline ToUppercase to_uppercase(char32_t c) { return ToUppercase(CaseMappingIter(upper_mapping(c))); }

}  // namespace zorv::char_
