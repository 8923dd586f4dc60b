// Decoding UTF-16: `char_::decode_utf16(units)` iterates over the scalar values of
// a sequence of 16-bit units, yielding `Ok(c)` for each character and
// `Err(DecodeUtf16Error)` for each unpaired surrogate (after which decoding goes
// on with the next unit; nothing is lost):
//
//   const u16 units[] = {0xD83D, 0xDE00, 0xDE00, 0x41};
//   for (auto r : char_::decode_utf16(Slice<const u16>(units))) ...
//       // Ok(U+1F600), Err(code 0xDE00), Ok('A')
//
// The source is any range of 16-bit units (a Slice, an array, a std::u16string...);
// it must outlive the iterator.
#pragma once

#include "zorv/core/str/iter_range.hpp"
#include "zorv/core/fmt/traits.hpp"

namespace zorv::char_ {

// An unpaired surrogate met while decoding UTF-16.
// Display: "unpaired surrogate found: {code:x}"; description: "unpaired surrogate
// found"; Debug: "DecodeUtf16Error { code: 56832 }".
class ZORV_API DecodeUtf16Error {
 public:
  explicit constexpr DecodeUtf16Error(u16 code) : code_(code) {}
  constexpr u16 unpaired_surrogate() const { return code_; }
  constexpr Str description() const { return "unpaired surrogate found"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(DecodeUtf16Error, DecodeUtf16Error) = default;

 private:
  u16 code_;
};

using DecodeUtf16Item = zorv::Result<char32_t, DecodeUtf16Error>;

// Iterator over the scalar values of UTF-16 units from [cur, end).
template <class It, class End = It>
class DecodeUtf16 : public zorv::internal::NextRange<DecodeUtf16<It, End>, DecodeUtf16Item> {
 public:
  DecodeUtf16(It begin, End end) : cur_(begin), end_(end) {}

  Option<DecodeUtf16Item> next() {
    u16 u;
    if (buf_.is_some()) {
      u = *buf_;
      buf_ = None;
    } else {
      if (cur_ == end_) return None;
      u = u16(*cur_);
      ++cur_;
    }
    if ((u & 0xF800) != 0xD800) return Some(DecodeUtf16Item(Ok(char32_t(u))));
    if (u >= 0xDC00) return Some(DecodeUtf16Item(Err(DecodeUtf16Error(u))));  // a lone low surrogate
    if (cur_ == end_) return Some(DecodeUtf16Item(Err(DecodeUtf16Error(u))));
    u16 u2 = u16(*cur_);
    ++cur_;
    if ((u2 & 0xFC00) != 0xDC00) {
      buf_ = Some(u2);  // not the low half: decoded afresh by the next call
      return Some(DecodeUtf16Item(Err(DecodeUtf16Error(u))));
    }
    char32_t c = char32_t(0x10000 + ((u32(u - 0xD800) << 10) | u32(u2 - 0xDC00)));
    return Some(DecodeUtf16Item(Ok(c)));
  }

 private:
  It cur_;
  End end_;
  Option<u16> buf_;  // a unit read ahead after a high surrogate
};

template <class R>
auto decode_utf16(const R& units) -> DecodeUtf16<decltype(units.begin()), decltype(units.end())> {
  return {units.begin(), units.end()};
}
template <class T, usize N>
DecodeUtf16<const T*> decode_utf16(const T (&units)[N]) {
  return {units, units + N};
}
template <class It, class End>
DecodeUtf16<It, End> decode_utf16(It begin, End end) {
  return DecodeUtf16<It, End>(begin, end);
}

}  // namespace zorv::char_
