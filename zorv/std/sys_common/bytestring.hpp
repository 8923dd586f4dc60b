// The debug form of byte strings that are usually, but not necessarily, UTF-8 (OS
// strings and paths): quoted, valid UTF-8 shown with the character escapes of the
// text debug form, every byte of an invalid sequence as "\xHH" in upper-case hex.
// The bytes are split exactly as lossy decoding splits them (zorv/core/str/lossy.hpp),
// so each "\xHH" run here is one U+FFFD there.
//
//   bytes 61 FF 0A  ->  "a\xFF\n"
#pragma once

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::sys_common::bytestring {

ZORV_API fmt::Result debug_fmt_bytestring(Slice<const u8> bytes, fmt::Formatter& f);

}  // namespace zorv::sys_common::bytestring
