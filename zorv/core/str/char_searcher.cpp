#include "zorv/core/str/char_searcher.hpp"

#include <cstring>

#include "zorv/core/char/convert.hpp"
#include "zorv/core/slice/memchr.hpp"

namespace zorv::str::pattern {

namespace {
// Debug of the encoding buffer: "[233, 0, 0, 0]".
struct Bytes4 {
  const u8* p;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(Slice<const u8>(p, 4)).finish(); }
};
// Whether the `n` (1 to 4) bytes at `a` and `b` agree; the last byte is already known
// to agree, so a one-byte character needs no test.
inline bool same_bytes(const u8* a, const u8* b, usize n) {
  for (usize i = 0; i + 1 < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

CharSearcher::CharSearcher(Str haystack, char32_t needle)
    : haystack_(haystack), finger_(0), finger_back_(haystack.len()), needle_(needle), utf8_encoded_{0, 0, 0, 0} {
  if (char_::is_scalar_value(needle)) {
    utf8_size_ = u8(str::encode_utf8(needle, reinterpret_cast<char*>(utf8_encoded_)));
  } else {
    // Four bytes that never occur in UTF-8 text: the byte search never stops, and no
    // decoded character equals the value.
    utf8_size_ = 4;
    std::memset(utf8_encoded_, 0xFF, 4);
  }
}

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

Option<ByteRange> CharSearcher::seek_match_multibyte() {
  const u8* h = haystack_.bytes();
  const u8 last = utf8_encoded_[utf8_size_ - 1];
  const usize size = utf8_size_;
  const usize begin = finger_;
  for (;;) {
    Option<usize> idx = slice::memchr::memchr(last, {h + finger_, finger_back_ - finger_});
    if (idx.is_none()) {
      finger_ = finger_back_;
      return None;
    }
    finger_ += *idx + 1;
    if (finger_ >= begin + size && same_bytes(h + finger_ - size, utf8_encoded_, size))
      return Some(ByteRange{finger_ - size, finger_});
  }
}

Option<ByteRange> CharSearcher::seek_match_back() {
  const u8* h = haystack_.bytes();
  const u8 last = utf8_encoded_[utf8_size_ - 1];
  const usize shift = usize(utf8_size_) - 1;
  for (;;) {
    Option<usize> idx = slice::memchr::memrchr(last, {h + finger_, finger_back_ - finger_});
    if (idx.is_none()) {
      finger_back_ = finger_;
      return None;
    }
    usize index = finger_ + *idx;  // the candidate's last byte
    if (index >= finger_ + shift && same_bytes(h + index - shift, utf8_encoded_, shift + 1)) {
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
      .field("utf8_encoded", Bytes4{utf8_encoded_})
      .finish();
}

}  // namespace zorv::str::pattern
