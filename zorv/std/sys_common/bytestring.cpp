/*
 * Writes the opening quote, then for each chunk its escaped valid text followed by its broken
 * bytes in hex, returning early on a write error.
 */
#include "zorv/std/sys_common/bytestring.hpp"

#include "zorv/core/str/escape.hpp"
#include "zorv/core/str/lossy.hpp"

namespace zorv::sys_common::bytestring {

fmt::Result debug_fmt_bytestring(Slice<const u8> bytes, fmt::Formatter& f) {
  ZORV_TRY(f.write_char(U'"'));
  str::lossy::Utf8LossyChunksIter chunks(bytes);
  while (Option<str::lossy::Utf8LossyChunk> c = chunks.next()) {
    ZORV_TRY(str::debug_escaped(c->valid, f));
    // At most three bytes: one write.
    char esc[12];
    usize n = 0;
    for (u8 b : c->broken) {
      esc[n++] = '\\';
      esc[n++] = 'x';
      esc[n++] = "0123456789ABCDEF"[b >> 4];
      esc[n++] = "0123456789ABCDEF"[b & 0xF];
    }
    // A chunk with no broken bytes leaves `n` at 0 and adds no hex.
    if (n) ZORV_TRY(f.write_str(Str(esc, n)));
  }
  return f.write_char(U'"');
}

}  // namespace zorv::sys_common::bytestring
