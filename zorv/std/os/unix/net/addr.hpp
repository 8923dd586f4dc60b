// The address of a Unix-domain socket: a path name, an abstract name (Linux: a name
// in its own namespace, no file), or unnamed (an unbound socket, a socketpair end).
//
//   os::unix_::net::SocketAddr a = stream.peer_addr().unwrap();
//   a.is_unnamed();                 // true for a socketpair end
//   a.as_pathname();                // Some(Path) for a bound path
//   zorv::format("{:?}", a);        // "(unnamed)", "\"/tmp/s\" (pathname)", "\"x\" (abstract)"
//
// Stored as the C `sockaddr_un` (family, then 108 bytes of `sun_path`) and the length
// the kernel reported. Paths given to bind, connect and send_to must be shorter than
// 108 bytes and contain no NUL byte; abstract names cannot be given as paths.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include "zorv/std/io/error.hpp"
#include "zorv/std/path.hpp"

namespace zorv::os::unix_::net {

class ZORV_API SocketAddr {
 public:
  // The address the kernel wrote (`len` bytes): a length of 0 (an unnamed datagram
  // sender) is an unnamed address; a family other than AF_UNIX fails with InvalidInput
  // "file descriptor did not correspond to a Unix socket".
  static io::Result<SocketAddr> from_parts(const struct sockaddr_un& addr, socklen_t len);

  bool is_unnamed() const { return len_ <= PATH_OFFSET; }
  // The path of a path-name address, none for the other kinds.
  Option<path::Path> as_pathname() const;
  // The name of an abstract address (the bytes after the leading 0), none otherwise.
  Option<Slice<const u8>> as_abstract_name() const;

  const struct sockaddr_un& as_sockaddr_un() const { return addr_; }
  socklen_t len() const { return len_; }

  // "(unnamed)", the path's Debug form and " (pathname)", or the name quoted with each
  // byte ASCII-escaped and " (abstract)".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

  // Where sun_path starts.
  static constexpr socklen_t PATH_OFFSET = 2;

 private:
  SocketAddr(const struct sockaddr_un& a, socklen_t len) : addr_(a), len_(len) {}
  struct sockaddr_un addr_;
  socklen_t len_;
};

namespace internal {
// A `sockaddr_un` for binding, connecting and sending to `path`, with its length
// (2 + bytes + 1, or 2 for an empty path). A NUL byte fails with InvalidInput "paths may
// not contain interior null bytes"; 108 bytes or more with InvalidInput "path must be
// shorter than SUN_LEN".
struct SockaddrUn {
  struct sockaddr_un addr;
  socklen_t len;
  const struct sockaddr* ptr() const { return reinterpret_cast<const struct sockaddr*>(&addr); }
};
ZORV_API io::Result<SockaddrUn> sockaddr_un(path::Path path);
}  // namespace internal

}  // namespace zorv::os::unix_::net
