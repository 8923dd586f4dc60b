// The C library's error numbers: the calling thread's errno, the message text of a
// number, and the classification of a number as an `io::ErrorKind`.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::sys::unix_ {

// The kind of a C library error number (Linux, x86-64): ENOENT is NotFound, EPERM and
// EACCES PermissionDenied, ..., EINTR Interrupted; every other number is Other.
io::ErrorKind decode_error_kind(i32 code);

}  // namespace zorv::sys::unix_

namespace zorv::sys::unix_::os {

// The calling thread's errno. (The name `errno` itself is the C library's macro, so
// this takes a trailing underscore, as names that are C++ keywords do.)
i32 errno_();
// Sets the calling thread's errno.
void set_errno(i32 code);
// The C library's message for `code` (the POSIX strerror_r), as a new string. Panics
// with "strerror_r failure" if the C library reports a failure of its own.
String error_string(i32 code);

}  // namespace zorv::sys::unix_::os
