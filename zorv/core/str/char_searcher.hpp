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

#include <cstring>

#include "zorv/core/char/convert.hpp"
#include "zorv/core/slice/memchr.hpp"
#include "zorv/core/str/pattern.hpp"

namespace zorv::str::pattern {

namespace internal {
// Where a search for a character of two to four bytes stopped: the new front cursor,
// and whether the bytes just before it are the character.
struct MultibyteSeek {
  usize finger;
  bool found;
};
// That search over h[finger, finger_back) for the `size` bytes of `encoded` (in memory
// order). The cursors go in and out by value, so that a searcher's fields need not
// live in memory around the call.
ZORV_API MultibyteSeek seek_match_multibyte(const u8* h, usize finger, usize finger_back, u32 encoded, usize size);
}  // namespace internal

class CharSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  // Inline, as are the cursor updates of `seek_match`: no call sees the searcher's
  // address, so a loop over the matches keeps the cursors in registers.
  CharSearcher(Str haystack, char32_t needle)
      : haystack_(haystack), finger_(0), finger_back_(haystack.len()), needle_(needle), utf8_size_(4) {
    if (char_::is_scalar_value(needle)) {
      utf8_encoded_ = 0;
      char buf[4];
      utf8_size_ = u8(str::encode_utf8(needle, buf));
      std::memcpy(&utf8_encoded_, buf, utf8_size_);
    } else {
      // Four bytes that never occur in UTF-8 text: the byte search never stops, and no
      // decoded character equals the value.
      utf8_encoded_ = ~u32(0);
    }
  }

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
    if (utf8_size_ != 1) {
      internal::MultibyteSeek r =
          internal::seek_match_multibyte(haystack_.bytes(), finger_, finger_back_, utf8_encoded_, utf8_size_);
      finger_ = r.finger;
      if (!r.found) return None;
      return Some(ByteRange{finger_ - utf8_size_, finger_});
    }
    const usize from = finger_;
    Option<usize> idx = slice::memchr::memchr(u8(utf8_encoded_), {haystack_.bytes() + from, finger_back_ - from});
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
  Str haystack_;
  usize finger_;
  usize finger_back_;
  char32_t needle_;
  u8 utf8_size_;
  u32 utf8_encoded_;  // the UTF-8 bytes in memory order, the unused ones 0
};

}  // namespace zorv::str::pattern
