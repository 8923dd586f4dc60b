/*
 * Converts untrusted text to UTF-8 strings by pulling decoded pieces from an iterator and
 * appending them to one output buffer. The strict conversion stops at the first bad piece, while
 * the lossy ones substitute U+FFFD and carry on. Error formatting sits alongside.
 */
#include "zorv/alloc/string_utf8.hpp"

#include "zorv/core/char/convert.hpp"
#include "zorv/core/char/decode.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/str/lossy.hpp"

namespace zorv {

fmt::Result FromUtf8Error::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("FromUtf8Error").field("bytes", bytes_).field("error", error_).finish();
}

fmt::Result FromUtf16Error::fmt_display(fmt::Formatter& f) const {
  return f.pad("invalid utf-16: lone surrogate found");
}

fmt::Result FromUtf16Error::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("FromUtf16Error").field(Unit{}).finish();
}

CowStr String::from_utf8_lossy(Slice<const u8> bytes) {
  str::lossy::Utf8LossyChunksIter it(bytes);
  Option<str::lossy::Utf8LossyChunk> first = it.next();
  if (first.is_none()) return CowStr::borrowed("");
  // A first valid run as long as the input means nothing was broken, so the result points into
  // `bytes`, which must outlive it.
  if (first->valid.len() == bytes.len()) return CowStr::borrowed(first->valid);

  // One allocation of the input's length: enough unless many one-byte bad
  // sequences each grow to the three bytes of U+FFFD.
  String out = with_capacity(bytes.len());
  // The iterator has already moved past this chunk, so the loop must start with it or its text
  // would be lost.
  Option<str::lossy::Utf8LossyChunk> chunk = std::move(first);
  while (chunk.is_some()) {
    out.push_str(chunk->valid);
    // Input ending in valid text gives a last chunk with nothing broken: 61 FF 62 becomes a,
    // U+FFFD, b.
    if (!chunk->broken.is_empty()) out.push_str("\xEF\xBF\xBD");
    chunk = it.next();
  }
  return CowStr::owned(std::move(out));
}

zorv::Result<String, FromUtf16Error> String::from_utf16(Slice<const u16> units) {
  String out = with_capacity(units.len());
  auto it = char_::decode_utf16(units);
  // An error item still counts as present; only the end of input stops the loop.
  while (Option<char_::DecodeUtf16Item> r = it.next()) {
    if (r->is_err()) return Err(FromUtf16Error{});  // the partial string is freed here
    out.push(r->value());
  }
  return Ok(std::move(out));
}

// Always allocates, since UTF-16 must be re-encoded: D800 0041 gives U+FFFD, then A.
String String::from_utf16_lossy(Slice<const u16> units) {
  String out = with_capacity(units.len());
  auto it = char_::decode_utf16(units);
  while (Option<char_::DecodeUtf16Item> r = it.next()) out.push(r->is_ok() ? r->value() : char_::REPLACEMENT_CHARACTER);
  return out;
}

}  // namespace zorv
