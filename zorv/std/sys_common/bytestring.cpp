#include "zorv/std/sys_common/bytestring.hpp"

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/str/escape.hpp"

namespace zorv::sys_common::bytestring {

namespace internal {

namespace {
inline bool is_cont(u8 b) { return (b & 0xC0) == 0x80; }
}  // namespace

Utf8Chunk next_utf8_chunk(const u8* bytes, usize len) {
  usize i = 0;
  // A byte beyond the end reads as 0, which never continues a sequence, so a
  // sequence cut off by the end is broken where the input stops.
  auto at = [&](usize k) -> u8 { return k < len ? bytes[k] : 0; };
  while (i < len) {
    u8 b = bytes[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    usize start = i;
    usize width = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (width == 0) return {start, 1};
    // The second byte's range excludes overlong forms, surrogates and values above
    // U+10FFFF.
    u8 lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    else if (b == 0xED) hi = 0x9F;
    else if (b == 0xF0) lo = 0x90;
    else if (b == 0xF4) hi = 0x8F;
    u8 b1 = at(i + 1);
    if (b1 < lo || b1 > hi) return {start, 1};
    for (usize k = 2; k < width; ++k)
      if (!is_cont(at(i + k))) return {start, k};
    i += width;
  }
  return {len, 0};
}

}  // namespace internal

fmt::Result debug_fmt_bytestring(Slice<const u8> bytes, fmt::Formatter& f) {
  ZORV_TRY(f.write_char(U'"'));
  const u8* p = bytes.data();
  usize rest = bytes.len();
  while (rest > 0) {
    internal::Utf8Chunk c = internal::next_utf8_chunk(p, rest);
    ZORV_TRY(str::debug_escaped(Str(reinterpret_cast<const char*>(p), c.valid), f));
    for (usize k = 0; k < c.broken; ++k) {
      u8 b = p[c.valid + k];
      const char esc[4] = {'\\', 'x', "0123456789ABCDEF"[b >> 4], "0123456789ABCDEF"[b & 0xF]};
      ZORV_TRY(f.write_str(Str(esc, 4)));
    }
    p += c.valid + c.broken;
    rest -= c.valid + c.broken;
  }
  return f.write_char(U'"');
}

}  // namespace zorv::sys_common::bytestring
