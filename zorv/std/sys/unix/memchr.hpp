// Byte search through the C library's `memchr` and `memrchr` (vectorised in glibc);
// the buffered streams use these.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::sys::unix_::memchr {

// The index of the first byte equal to `needle` in `haystack`, or None.
ZORV_API Option<usize> memchr(u8 needle, Slice<const u8> haystack);

// The index of the last byte equal to `needle` in `haystack`, or None.
ZORV_API Option<usize> memrchr(u8 needle, Slice<const u8> haystack);

}  // namespace zorv::sys::unix_::memchr
