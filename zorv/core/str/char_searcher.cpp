#include "zorv/core/str/char_searcher.hpp"

#include <cstring>

#include "zorv/core/char/convert.hpp"
#include "zorv/core/slice/memchr.hpp"

namespace zorv::str::pattern {

namespace {
// The encoded character as bytes in memory order; Debug "[233, 0, 0, 0]".
struct Bytes4 {
  u8 b[4];
  explicit Bytes4(u32 w) { std::memcpy(b, &w, 4); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(Slice<const u8>(b, 4)).finish(); }
};
// Whether the `n` (1 to 4) bytes at `a` and `b` agree; the last byte is already known
// to agree, so a one-byte character needs no test.
inline bool same_bytes(const u8* a, const u8* b, usize n) {
  for (usize i = 0; i + 1 < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

SearchStep CharSearcher::next() {
  if (finger_ == finger_back_) return SearchStep::Done();
  usize from = finger_;
  char32_t c = internal::decode_forward(haystack_.bytes(), &finger_, finger_back_);
  return c == needle_ ? SearchStep::Match(from, finger_) : SearchStep::Reject(from, finger_);
}

SearchStep CharSearcher::next_back() {
  if (finger_ == finger_back_) return SearchStep::Done();
  usize to = finger_back_;
  char32_t c = internal::decode_backward(haystack_.bytes(), finger_, &finger_back_);
  return c == needle_ ? SearchStep::Match(finger_back_, to) : SearchStep::Reject(finger_back_, to);
}

// Between calls both fingers are on character boundaries; inside the loops `finger_`
// may stop inside a character after a candidate that was not the needle. A confirmed
// candidate is a whole encoded character, so it starts on a boundary at or after the
// boundary the search began from.

internal::MultibyteSeek internal::seek_match_multibyte(const u8* h, usize finger, usize finger_back, u32 encoded,
                                                       usize size) {
  const Bytes4 bytes(encoded);
  const u8 last = bytes.b[size - 1];
  const usize begin = finger;
  for (;;) {
    Option<usize> idx = slice::memchr::memchr(last, {h + finger, finger_back - finger});
    if (idx.is_none()) return {finger_back, false};
    finger += *idx + 1;
    if (finger >= begin + size && same_bytes(h + finger - size, bytes.b, size)) return {finger, true};
  }
}

Option<ByteRange> CharSearcher::seek_match_back() {
  const u8* h = haystack_.bytes();
  const Bytes4 bytes(utf8_encoded_);
  const u8 last = bytes.b[utf8_size_ - 1];
  const usize shift = usize(utf8_size_) - 1;
  for (;;) {
    Option<usize> idx = slice::memchr::memrchr(last, {h + finger_, finger_back_ - finger_});
    if (idx.is_none()) {
      finger_back_ = finger_;
      return None;
    }
    usize index = finger_ + *idx;  // the candidate's last byte
    if (index >= finger_ + shift && same_bytes(h + index - shift, bytes.b, shift + 1)) {
      finger_back_ = index - shift;
      return Some(ByteRange{finger_back_, index + 1});
    }
    finger_back_ = index;
  }
}

fmt::Result CharSearcher::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("CharSearcher")
      .field("haystack", haystack_)
      .field("finger", finger_)
      .field("finger_back", finger_back_)
      .field("needle", needle_)
      .field("utf8_size", utf8_size_)
      .field("utf8_encoded", Bytes4(utf8_encoded_))
      .finish();
}

}  // namespace zorv::str::pattern
