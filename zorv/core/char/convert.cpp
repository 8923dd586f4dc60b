/*
 * Guards the raw UTF-8 and UTF-16 writers, which take no bound of their own: the buffer is
 * measured against the encoded length before anything is written, and the result is a view of just
 * the units produced.
 */
#include "zorv/core/char/convert.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::char_ {

fmt::Result CharTryFromError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }

fmt::Result CharTryFromError::fmt_debug(fmt::Formatter& f) const {
  // Without a field, finish would leave the bare name, as the parentheses come only with the first
  // one.
  return f.debug_tuple("CharTryFromError").field(Unit{}).finish();
}

Str encode_utf8(char32_t c, Slice<u8> dst, panic::Location loc) {
  usize len = len_utf8(c);
  if (dst.len() < len)
    panicking::panic_at(loc, "encode_utf8: buffer of {} bytes is too small for U+{:04X}, which needs {}",
                        dst.len(), u32(c), len);
  char* out = reinterpret_cast<char*>(dst.data());
  return Str(out, str::encode_utf8(c, out));
}

Slice<u16> encode_utf16(char32_t c, Slice<u16> dst, panic::Location loc) {
  usize len = len_utf16(c);
  if (dst.len() < len)
    panicking::panic_at(loc, "encode_utf16: buffer of {} units is too small for U+{:04X}, which needs {}",
                        dst.len(), u32(c), len);
  // U+1F600 leaves 0xF600 after the subtraction, giving 0xD83D and 0xDE00, so the view holds two
  // units.
  return Slice<u16>(dst.data(), encode_utf16_raw(c, dst.data()));
}

}  // namespace zorv::char_
