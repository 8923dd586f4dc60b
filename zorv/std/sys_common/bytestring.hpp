// The debug form of byte strings that are usually, but not necessarily, UTF-8 (OS
// strings and paths): quoted, valid UTF-8 shown with the character escapes of the
// text debug form, every byte of an invalid sequence as "\xHH" in upper-case hex.
//
//   bytes 61 FF 0A  ->  "a\xFF\n"
#pragma once

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/slice.hpp"

namespace zorv::sys_common::bytestring {

ZORV_API fmt::Result debug_fmt_bytestring(Slice<const u8> bytes, fmt::Formatter& f);

namespace internal {
// One step of splitting bytes into UTF-8 chunks: `valid` bytes of valid UTF-8 from
// the start, then `broken` bytes (0 to 3) that form one maximal invalid sequence
// (the lead byte and the continuation bytes that matched it before the failing
// byte). `broken` is 0 only when the valid run reaches the end.
struct Utf8Chunk {
  usize valid;
  usize broken;
};
Utf8Chunk next_utf8_chunk(const u8* bytes, usize len);
// Whether all of `bytes` is valid UTF-8.
inline bool is_utf8(const u8* bytes, usize len) { return next_utf8_chunk(bytes, len).valid == len; }
}  // namespace internal

}  // namespace zorv::sys_common::bytestring
