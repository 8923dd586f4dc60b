#include "zorv/core/str/lossy.hpp"

#include "zorv/core/char/convert.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic.hpp"
#include "zorv/core/str/escape.hpp"
#include "zorv/core/str/validations.hpp"

namespace zorv::str::lossy {

namespace {
// Debug of a byte view: "[1, 2, 3]".
struct Bytes {
  Slice<const u8> v;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(v).finish(); }
};
}  // namespace

fmt::Result Utf8LossyChunk::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Utf8LossyChunk").field("valid", valid).field("broken", Bytes{broken}).finish();
}

Option<Utf8LossyChunk> Utf8LossyChunksIter::next() {
  usize n = source_.len();
  if (n == 0) return None;
  const u8* v = source_.data();
  // Bytes past the end read as 0, which no sequence accepts as a continuation.
  auto at = [&](usize j) -> u8 { return j < n ? v[j] : 0; };

  usize i = 0;
  while (i < n) {
    usize start = i;
    u8 first = v[i++];
    if (first < 0x80) continue;
    usize width = validations::UTF8_CHAR_WIDTH[first];
    bool ok = width != 0 && validations::utf8_valid_second_byte(first, at(i));
    if (ok) {
      ++i;
      for (usize k = 2; k < width; ++k) {
        if (!validations::utf8_is_cont_byte(at(i))) {
          ok = false;
          break;
        }
        ++i;
      }
    }
    if (!ok) {
      // The bad sequence is the lead byte and the continuation bytes it accepted;
      // the byte that failed starts the next chunk.
      Utf8LossyChunk chunk{Str(reinterpret_cast<const char*>(v), start), Slice<const u8>(v + start, i - start)};
      source_ = Slice<const u8>(v + i, n - i);
      return Some(chunk);
    }
  }
  Utf8LossyChunk chunk{Str(reinterpret_cast<const char*>(v), n), Slice<const u8>()};
  source_ = Slice<const u8>();
  return Some(chunk);
}

fmt::Result Utf8Lossy::fmt_display(fmt::Formatter& f) const {
  // An empty input still pads (width and alignment apply to "").
  if (bytes_.len() == 0) return f.pad("");
  Utf8LossyChunksIter it = chunks();
  while (Option<Utf8LossyChunk> chunk = it.next()) {
    Str valid = chunk->valid;
    Slice<const u8> broken = chunk->broken;
    // All of it valid: print it as a string, with the formatter's options.
    if (valid.len() == bytes_.len()) {
      ZORV_ASSERT(broken.is_empty());
      return f.pad(valid);
    }
    ZORV_TRY(f.write_str(valid));
    if (!broken.is_empty()) ZORV_TRY(f.write_char(char_::REPLACEMENT_CHARACTER));
  }
  return Ok();
}

fmt::Result Utf8Lossy::fmt_debug(fmt::Formatter& f) const {
  ZORV_TRY(f.write_char(U'"'));
  Utf8LossyChunksIter it = chunks();
  while (Option<Utf8LossyChunk> chunk = it.next()) {
    ZORV_TRY(debug_escaped(chunk->valid, f));
    for (u8 b : chunk->broken) {
      char esc[4] = {'\\', 'x', "0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 0xF]};
      ZORV_TRY(f.write_str(Str(esc, 4)));
    }
  }
  return f.write_char(U'"');
}

}  // namespace zorv::str::lossy
