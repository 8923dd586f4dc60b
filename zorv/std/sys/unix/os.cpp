#include "zorv/std/sys/unix/os.hpp"

#include <cerrno>
#include <cstring>

#include "zorv/alloc/fmt.hpp"

// The POSIX variant of strerror_r: returns 0 or an error number and always writes
// into the buffer given (the GNU variant may return a static string instead).
extern "C" int __xpg_strerror_r(int errnum, char* buf, size_t buflen);

namespace zorv::sys::unix {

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

}  // namespace zorv::sys::unix

namespace zorv::sys::unix::os {

namespace {
// The first invalid UTF-8 sequence in a byte string: where the valid prefix ends and
// how long the invalid sequence is (none when the input ends inside a sequence).
struct Utf8Error {
  usize valid_up_to;
  Option<u8> error_len;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Utf8Error").field("valid_up_to", valid_up_to).field("error_len", error_len).finish();
  }
};

zorv::Result<Unit, Utf8Error> check_utf8(const u8* s, usize n) {
  usize i = 0;
  while (i < n) {
    u8 b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    usize width = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (width == 0 || b > 0xF4) return Err(Utf8Error{i, Some(u8(1))});
    // The allowed range of the second byte depends on the first (no overlong forms,
    // no surrogates, nothing above U+10FFFF); later bytes are 0x80..0xBF.
    u8 lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    else if (b == 0xED) hi = 0x9F;
    else if (b == 0xF0) lo = 0x90;
    else if (b == 0xF4) hi = 0x8F;
    for (usize k = 1; k < width; ++k) {
      if (i + k >= n) return Err(Utf8Error{i, None});
      u8 c = s[i + k];
      if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return Err(Utf8Error{i, Some(u8(k))});
    }
    i += width;
  }
  return Ok();
}
}  // namespace

i32 errno_() { return errno; }
void set_errno(i32 code) { errno = code; }

String error_string(i32 code) {
  char buf[128];
  std::memset(buf, 0, sizeof buf);
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) panicking::panic("strerror_r failure", panic::Location::caller());
  usize len = std::strlen(buf);
  check_utf8(reinterpret_cast<const u8*>(buf), len).unwrap();
  return String::from(Str(buf, len));
}

}  // namespace zorv::sys::unix::os
