/*
 * Converts platform byte strings to text, with UTF-8 validation deciding whether the bytes may be
 * viewed or taken over as a string, and copies or debug-formats them.
 */
#include "zorv/std/ffi/os_str.hpp"

#include "zorv/std/sys_common/bytestring.hpp"

namespace zorv::ffi {

Option<Str> OsStr::to_str() const {
  if (!sys_common::bytestring::internal::is_utf8(ptr_, len_)) return None;
  if (len_ == 0) return Some(Str());
  return Some(Str(reinterpret_cast<const char*>(ptr_), len_));
}

OsString OsStr::to_os_string() const {
  Vec<u8> v = Vec<u8>::with_capacity(len_);
  v.extend_from_slice(as_bytes());
  return OsString::from_vec(std::move(v));
}

fmt::Result OsStr::fmt_debug(fmt::Formatter& f) const {
  return sys_common::bytestring::debug_fmt_bytestring(as_bytes(), f);
}

zorv::Result<String, OsString> OsString::into_string() && {
  // Validation comes before any move, so a failure returns the original buffer intact.
  if (!sys_common::bytestring::internal::is_utf8(buf_.data(), buf_.len())) return Err(std::move(*this));
  return Ok(String::from_utf8_unchecked(std::move(buf_)));
}

}  // namespace zorv::ffi
