/*
 * Converts between Unix-domain socket addresses as the kernel lays them out and the path, abstract
 * or unnamed forms callers see. The stored length carries meaning along with the bytes: it
 * separates unnamed addresses from the others and bounds the name. Addresses from the kernel enter
 * through from_parts, and paths to hand to it are built by sockaddr_un.
 */
#include "zorv/std/os/unix/net/addr.hpp"

#include "zorv/core/char/ascii.hpp"

namespace zorv::os::unix_::net {

io::Result<SocketAddr> SocketAddr::from_parts(const struct sockaddr_un& addr, socklen_t len) {
  if (len == 0) {
    // An unnamed datagram sender: the kernel wrote nothing.
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    return Ok(SocketAddr(a, PATH_OFFSET));
  }
  if (addr.sun_family != AF_UNIX)
    return Err(io::Error(io::ErrorKind::InvalidInput, "file descriptor did not correspond to a Unix socket"));
  // Never trust a length beyond the structure.
  if (len > socklen_t(sizeof(struct sockaddr_un))) len = socklen_t(sizeof(struct sockaddr_un));
  // With the length held to 110 at most, the accessors never read beyond the 108 bytes of
  // sun_path.
  return Ok(SocketAddr(addr, len));
}

Option<path::Path> SocketAddr::as_pathname() const {
  if (is_unnamed() || addr_.sun_path[0] == '\0') return None;
  // The kernel counts the trailing NUL when there is one; a path filling sun_path
  // completely has none.
  usize n = usize(len_ - PATH_OFFSET);
  // For "/tmp/s" the kernel reports 9: 2 for the family, 6 for the path, 1 for the NUL. So n
  // starts at 7 and drops to 6.
  if (n != 0 && addr_.sun_path[n - 1] == '\0') --n;
  return Some(path::Path(reinterpret_cast<const u8*>(addr_.sun_path), n));
}

Option<Slice<const u8>> SocketAddr::as_abstract_name() const {
  if (is_unnamed() || addr_.sun_path[0] != '\0') return None;
  // An abstract name has no terminator: all bytes up to the length belong to it, zeros included. A
  // length of 4 gives a name of one byte.
  return Some(Slice<const u8>(reinterpret_cast<const u8*>(addr_.sun_path) + 1, usize(len_ - PATH_OFFSET - 1)));
}

fmt::Result SocketAddr::fmt_debug(fmt::Formatter& f) const {
  if (is_unnamed()) return f.write_str("(unnamed)");
  if (Option<Slice<const u8>> name = as_abstract_name()) {
    ZORV_TRY(f.write_char(U'"'));
    for (u8 b : *name)
      for (u8 e : ascii::escape_default(b)) ZORV_TRY(f.write_char(char32_t(e)));
    return f.write_str("\" (abstract)");
  }
  // The option is certain to hold a path here, as the unnamed and abstract kinds have returned
  // above.
  ZORV_TRY(as_pathname()->fmt_debug(f));
  return f.write_str(" (pathname)");
}

namespace internal {

io::Result<SockaddrUn> sockaddr_un(path::Path path) {
  SockaddrUn r = {};
  r.addr.sun_family = AF_UNIX;
  const Slice<const u8> bytes = path.as_bytes();
  for (u8 b : bytes)
    if (b == 0) return Err(io::Error(io::ErrorKind::InvalidInput, "paths may not contain interior null bytes"));
  // The `>=` keeps one byte for the NUL, so 107 bytes is the longest path and gives length 110.
  if (bytes.len() >= sizeof r.addr.sun_path)
    return Err(io::Error(io::ErrorKind::InvalidInput, "path must be shorter than SUN_LEN"));
  if (bytes.len() != 0) std::memcpy(r.addr.sun_path, bytes.data(), bytes.len());
  // The counted NUL is already there, because `r` starts zeroed and the copy leaves the byte after
  // the path alone.
  r.len = SocketAddr::PATH_OFFSET + socklen_t(bytes.len()) + (bytes.len() == 0 ? 0 : 1);
  return Ok(r);
}

}  // namespace internal

}  // namespace zorv::os::unix_::net
