/*
 * Prints a lone surrogate's code in two bases: 0xDE00 appears as de00 in Display but as 56832 in
 * the debug struct.
 */
#include "zorv/core/char/decode.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/str/internal_fmt.hpp"

namespace zorv::char_ {

fmt::Result DecodeUtf16Error::fmt_display(fmt::Formatter& f) const {
  return str::internal::write_to(f, "unpaired surrogate found: {:x}", code_);
}

fmt::Result DecodeUtf16Error::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("DecodeUtf16Error").field("code", code_).finish();
}

}  // namespace zorv::char_
