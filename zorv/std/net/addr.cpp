/*
 * Renders socket addresses as text and converts the system's address structure into a
 * `SocketAddr`. Each `write_text` fills a caller's buffer without checking its size and returns
 * the length, so `fmt_display` supplies `MAX_TEXT` characters and hands the finished text to
 * `internal::emit` in one piece.
 */
#include "zorv/std/net/addr.hpp"

#include "zorv/core/panicking.hpp"
#include "zorv/std/net/text.hpp"

namespace zorv::net {

usize SocketAddrV4::write_text(char* out) const {
  char* p = out + ip().write_text(out);
  *p++ = ':';
  p = internal::write_dec_u32(p, port());
  return usize(p - out);
}

fmt::Result SocketAddrV4::fmt_display(fmt::Formatter& f) const {
  char buf[MAX_TEXT];
  return internal::emit(f, Str(buf, write_text(buf)));
}

usize SocketAddrV6::write_text(char* out) const {
  char* p = out;
  *p++ = '[';
  p += ip().write_text(p);
  // Scope 0 is left out of the text; scope 3 adds "%3" before the closing bracket.
  if (scope_id() != 0) {
    *p++ = '%';
    p = internal::write_dec_u32(p, scope_id());
  }
  *p++ = ']';
  *p++ = ':';
  p = internal::write_dec_u32(p, port());
  return usize(p - out);
}

fmt::Result SocketAddrV6::fmt_display(fmt::Formatter& f) const {
  char buf[MAX_TEXT];
  return internal::emit(f, Str(buf, write_text(buf)));
}

void SocketAddr::set_ip(const IpAddr& ip) {
  // Within one family just the address field changes, so the port and, for IPv6, the flow
  // information and scope stay. A change of family rebuilds the value and carries over the port
  // alone.
  if (ip.is_ipv4() && is_ipv4()) u_.v4.sin_addr = ip.v4().as_in_addr();
  else if (ip.is_ipv6() && is_ipv6()) u_.v6.sin6_addr = ip.v6().as_in6_addr();
  else *this = SocketAddr(ip, port());
}

fmt::Result SocketAddr::fmt_display(fmt::Formatter& f) const {
  return is_ipv4() ? v4().fmt_display(f) : v6().fmt_display(f);
}

namespace internal {

io::Result<SocketAddr> sockaddr_to_addr(const struct sockaddr_storage& storage, socklen_t len) {
  switch (storage.ss_family) {
    case AF_INET: {
      // A shorter length would mean that part of the structure copied below was not filled in.
      if (usize(len) < sizeof(struct sockaddr_in)) [[unlikely]]
        panicking::panic("assertion failed: len as usize >= mem::size_of::<c::sockaddr_in>()",
                         panic::Location::caller());
      struct sockaddr_in a;
      std::memcpy(&a, &storage, sizeof a);
      return Ok(SocketAddr(SocketAddrV4::from_sockaddr_in(a)));
    }
    case AF_INET6: {
      if (usize(len) < sizeof(struct sockaddr_in6)) [[unlikely]]
        panicking::panic("assertion failed: len as usize >= mem::size_of::<c::sockaddr_in6>()",
                         panic::Location::caller());
      struct sockaddr_in6 a;
      std::memcpy(&a, &storage, sizeof a);
      return Ok(SocketAddr(SocketAddrV6::from_sockaddr_in6(a)));
    }
    default:
      return Err(io::Error(io::ErrorKind::InvalidInput, "invalid argument"));
  }
}

}  // namespace internal

}  // namespace zorv::net
