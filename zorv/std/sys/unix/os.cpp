#include "zorv/std/sys/unix/os.hpp"

#include <cerrno>

namespace zorv::sys::unix_ {

// The table and the message text belong to `io::Error`, which sits below this layer.
io::ErrorKind decode_error_kind(i32 code) { return io::internal::os_error_kind(code); }

}  // namespace zorv::sys::unix_

namespace zorv::sys::unix_::os {

i32 errno_() { return errno; }
void set_errno(i32 code) { errno = code; }
String error_string(i32 code) { return io::internal::os_error_string(code); }

}  // namespace zorv::sys::unix_::os
