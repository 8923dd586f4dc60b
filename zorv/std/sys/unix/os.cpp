#include "zorv/std/sys/unix/os.hpp"

#include <cerrno>
#include <cstring>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/str/validations.hpp"

// The POSIX variant of strerror_r: returns 0 or an error number and always writes
// into the buffer given (the GNU variant may return a static string instead).
extern "C" int __xpg_strerror_r(int errnum, char* buf, size_t buflen);

namespace zorv::sys::unix_ {

io::ErrorKind decode_error_kind(i32 code) {
  using io::ErrorKind;
  switch (code) {
    case ECONNREFUSED: return ErrorKind::ConnectionRefused;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case EPERM:
    case EACCES: return ErrorKind::PermissionDenied;
    case EPIPE: return ErrorKind::BrokenPipe;
    case ENOTCONN: return ErrorKind::NotConnected;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case EADDRINUSE: return ErrorKind::AddrInUse;
    case ENOENT: return ErrorKind::NotFound;
    case EINTR: return ErrorKind::Interrupted;
    case EINVAL: return ErrorKind::InvalidInput;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EAGAIN: return ErrorKind::WouldBlock;  // EWOULDBLOCK is the same number
    default: return ErrorKind::Other;
  }
}

}  // namespace zorv::sys::unix_

namespace zorv::sys::unix_::os {

i32 errno_() { return errno; }
void set_errno(i32 code) { errno = code; }

String error_string(i32 code) {
  char buf[128];
  std::memset(buf, 0, sizeof buf);
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) panicking::panic("strerror_r failure", panic::Location::caller());
  usize len = std::strlen(buf);
  str::validations::run_utf8_validation(reinterpret_cast<const u8*>(buf), len).unwrap();
  return String::from(Str(buf, len));
}

}  // namespace zorv::sys::unix_::os
