// Iteration over the characters of a string view:
//
//   for (char32_t c : str::chars(s)) ...                 each scalar value
//   for (auto [i, c] : str::char_indices(s)) ...         with its byte index
//   for (u16 unit : str::encode_utf16(s)) ...            the UTF-16 units
//
// The iterators are small values with `next()` (and `next_back()` for the
// character iterators); they borrow the text, which must outlive them.
#pragma once

#include "zorv/core/char/convert.hpp"
#include "zorv/core/str/iter_range.hpp"
#include "zorv/core/str/validations.hpp"

namespace zorv::str {

class Chars : public zorv::internal::NextRange<Chars, char32_t> {
 public:
  explicit Chars(Str s) : p_(s.bytes()), end_(s.bytes() + s.len()) {}
  Option<char32_t> next() {
    if (p_ == end_) return None;
    usize pos = 0;
    char32_t c = next_code_point(p_, &pos);
    p_ += pos;
    return Some(c);
  }
  Option<char32_t> next_back() {
    if (p_ == end_) return None;
    return Some(validations::next_code_point_reverse(p_, &end_));
  }
  // The text not yet consumed.
  Str as_str() const { return Str(reinterpret_cast<const char*>(p_), usize(end_ - p_)); }
  // The number of characters left (a pass over the bytes).
  usize count() const { return count_chars(as_str()); }

 private:
  friend class CharIndices;
  const u8* p_;
  const u8* end_;
};

// A character with the byte index where it starts.
struct CharIndex {
  usize index;
  char32_t c;
  friend constexpr bool operator==(const CharIndex&, const CharIndex&) = default;
};

class CharIndices : public zorv::internal::NextRange<CharIndices, CharIndex> {
 public:
  explicit CharIndices(Str s) : start_(s.bytes()), chars_(s) {}
  Option<CharIndex> next() {
    usize index = usize(chars_.p_ - start_);
    Option<char32_t> c = chars_.next();
    if (c.is_none()) return None;
    return Some(CharIndex{index, *c});
  }
  Option<CharIndex> next_back() {
    Option<char32_t> c = chars_.next_back();
    if (c.is_none()) return None;
    return Some(CharIndex{usize(chars_.end_ - start_), *c});
  }
  Str as_str() const { return chars_.as_str(); }

 private:
  const u8* start_;
  Chars chars_;
};

// The UTF-16 units of a text; the low half of a surrogate pair waits between calls.
class EncodeUtf16 : public zorv::internal::NextRange<EncodeUtf16, u16> {
 public:
  explicit EncodeUtf16(Str s) : chars_(s) {}
  Option<u16> next() {
    if (extra_ != 0) {
      u16 u = extra_;
      extra_ = 0;
      return Some(u);
    }
    Option<char32_t> c = chars_.next();
    if (c.is_none()) return None;
    u16 units[2];
    if (char_::encode_utf16_raw(*c, units) == 2) extra_ = units[1];
    return Some(units[0]);
  }

 private:
  Chars chars_;
  u16 extra_ = 0;
};

inline Chars chars(Str s) { return Chars(s); }
inline CharIndices char_indices(Str s) { return CharIndices(s); }
inline EncodeUtf16 encode_utf16(Str s) { return EncodeUtf16(s); }

}  // namespace zorv::str
