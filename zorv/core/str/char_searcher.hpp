// Search for one character (`CharSearcher`, a double-ended searcher; see
// zorv/core/str/pattern.hpp):
//
//   CharSearcher s(haystack, U'é');
//   while (Option<ByteRange> m = s.seek_match()) ...
//
// `seek_match` looks for the last byte of the character's UTF-8 form with the
// vector byte search (zorv/core/slice/memchr.hpp) and confirms the bytes before it
// only on a hit, so the search of a one-byte character is a pure byte search. A
// value that is not a Unicode scalar value (a surrogate, or above U+10FFFF) occurs
// in no text and matches nothing.
//
// The haystack is borrowed and must outlive the searcher.
#pragma once

#include "zorv/core/slice/memchr.hpp"
#include "zorv/core/str/pattern.hpp"

namespace zorv::str::pattern {

class CharSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  ZORV_API CharSearcher(Str haystack, char32_t needle);

  Str haystack() const { return haystack_; }
  char32_t needle() const { return needle_; }
  // The cursors: [finger, finger_back) is not searched yet.
  usize finger() const { return finger_; }
  usize finger_back() const { return finger_back_; }

  ZORV_API SearchStep next();
  ZORV_API SearchStep next_back();
  // Inline for a one-byte character, a pure byte search (every hit is a match), so
  // that a split on it costs little more than a loop over the byte search.
  Option<ByteRange> seek_match() {
    if (utf8_size_ != 1) return seek_match_multibyte();
    const usize from = finger_;
    Option<usize> idx = slice::memchr::memchr(utf8_encoded_[0], {haystack_.bytes() + from, finger_back_ - from});
    if (idx.is_none()) {
      finger_ = finger_back_;
      return None;
    }
    finger_ = from + *idx + 1;
    return Some(ByteRange{finger_ - 1, finger_});
  }
  ZORV_API Option<ByteRange> seek_match_back();
  Option<ByteRange> seek_reject() { return internal::seek_by_steps(*this, SearchStep::Kind::Reject); }
  Option<ByteRange> seek_reject_back() { return internal::seek_back_by_steps(*this, SearchStep::Kind::Reject); }

  // "CharSearcher { haystack: .., finger: .., finger_back: .., needle: .., utf8_size:
  // .., utf8_encoded: [..] }".
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  // `seek_match` of a character of two to four bytes.
  ZORV_API Option<ByteRange> seek_match_multibyte();

  Str haystack_;
  usize finger_;
  usize finger_back_;
  char32_t needle_;
  u8 utf8_size_;
  u8 utf8_encoded_[4];
};

}  // namespace zorv::str::pattern
