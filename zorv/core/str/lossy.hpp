// Lossy views of bytes as text: every bad sequence counts as one U+FFFD.
//
//   str::lossy::Utf8Lossy::from_bytes(bytes)
//       Display: the text with U+FFFD for each bad sequence (padded like a string
//       when the bytes are all valid); Debug: quoted and escaped like a string,
//       bad bytes as \xNN
//   .chunks()
//       iterator of `Utf8LossyChunk`: a valid run followed by the bad sequence
//       that ends it (1 to 3 bytes; empty only for the last chunk of input that
//       ends validly)
//
// A bad sequence is the longest prefix of a valid sequence, or a single byte that
// cannot start one: exactly the sequence `from_utf8` reports, so lossy decoding
// and validation agree byte for byte (E2 82 41 gives "" + [E2 82], then "A").
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/iter_range.hpp"

namespace zorv::str::lossy {

struct ZORV_API Utf8LossyChunk {
  Str valid;
  Slice<const u8> broken;
  // "Utf8LossyChunk { valid: \"..\", broken: [..] }"
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

class ZORV_API Utf8LossyChunksIter : public zorv::internal::NextRange<Utf8LossyChunksIter, Utf8LossyChunk> {
 public:
  explicit Utf8LossyChunksIter(Slice<const u8> source) : source_(source) {}
  Option<Utf8LossyChunk> next();

 private:
  Slice<const u8> source_;  // not yet consumed
};

class ZORV_API Utf8Lossy {
 public:
  static Utf8Lossy from_bytes(Slice<const u8> bytes) { return Utf8Lossy(bytes); }
  static Utf8Lossy from_str(Str s) { return Utf8Lossy(Slice<const u8>(s.bytes(), s.len())); }
  Utf8LossyChunksIter chunks() const { return Utf8LossyChunksIter(bytes_); }
  Slice<const u8> bytes() const { return bytes_; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit Utf8Lossy(Slice<const u8> bytes) : bytes_(bytes) {}
  Slice<const u8> bytes_;
};

}  // namespace zorv::str::lossy
