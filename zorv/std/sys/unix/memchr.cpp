#include "zorv/std/sys/unix/memchr.hpp"

#include <string.h>

namespace zorv::sys::unix_::memchr {

// An empty slice may have a null pointer, which the C functions must not be given.

Option<usize> memchr(u8 needle, Slice<const u8> haystack) {
  if (haystack.is_empty()) return None;
  const void* p = ::memchr(haystack.data(), needle, haystack.len());
  if (p == nullptr) return None;
  return Some(usize(static_cast<const u8*>(p) - haystack.data()));
}

Option<usize> memrchr(u8 needle, Slice<const u8> haystack) {
  if (haystack.is_empty()) return None;
  const void* p = ::memrchr(haystack.data(), needle, haystack.len());
  if (p == nullptr) return None;
  return Some(usize(static_cast<const u8*>(p) - haystack.data()));
}

}  // namespace zorv::sys::unix_::memchr
