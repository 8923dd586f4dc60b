#include "zorv/core/str/lossy.hpp"

#include "zorv/core/char/ascii.hpp"
#include "zorv/core/char/convert.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"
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
  // The chunk is the valid prefix and the bad sequence the validator reports after
  // it; an input that ends inside a sequence leaves that tail as the bad part.
  usize valid = n, broken = 0;
  zorv::Result<Unit, Utf8Error> checked = validations::run_utf8_validation(v, n);
  if (checked.is_err()) {
    const Utf8Error& e = checked.error();
    valid = e.valid_up_to();
    Option<usize> len = e.error_len();
    broken = len.is_some() ? *len : n - valid;
  }
  Utf8LossyChunk chunk{Str(reinterpret_cast<const char*>(v), valid), Slice<const u8>()};
  if (broken == 0) {
    source_ = Slice<const u8>();
  } else {
    chunk.broken = Slice<const u8>(v + valid, broken);
    source_ = Slice<const u8>(v + valid + broken, n - valid - broken);
  }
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
    // Bad bytes are all 0x80 or above, so each escapes as \xNN.
    for (u8 b : chunk->broken) ZORV_TRY(ascii::escape_default(b).fmt_display(f));
  }
  return f.write_char(U'"');
}

}  // namespace zorv::str::lossy
