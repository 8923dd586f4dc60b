/*
 * Turns host and port text into a list of socket addresses. `resolve_text` tries a complete
 * literal first, then splits off the port and passes the host to `resolve_host`, which asks the
 * resolver only when the host is no IP literal.
 */
#include "zorv/std/net/to_socket_addrs.hpp"

#include "zorv/core/num/from_str.hpp"
#include "zorv/std/net/lookup_host.hpp"
#include "zorv/std/net/parser.hpp"

namespace zorv::net::internal {

io::Error invalid_port() { return io::Error(io::ErrorKind::InvalidInput, "invalid port value"); }

io::Result<SocketAddrs> resolve_host(Str host, u16 port) {
  if (Result<Ipv4Addr, AddrParseError> v4 = parse_ipv4(host); v4.is_ok())
    return Ok(SocketAddrs(SocketAddr(v4.value(), port)));
  if (Result<Ipv6Addr, AddrParseError> v6 = parse_ipv6(host); v6.is_ok())
    return Ok(SocketAddrs(SocketAddr(v6.value(), port)));

  io::Result<LookupHost> lookup = LookupHost::new_(host, port);
  if (lookup.is_err()) return Err(std::move(lookup.error()));
  Vec<SocketAddr> all;
  while (Option<SocketAddr> a = lookup.value().next()) {
    a->set_port(port);
    all.push(*a);
  }
  // A lookup that yields nothing gives Ok with an empty list, so callers must cope with zero
  // addresses.
  return Ok(SocketAddrs(std::move(all)));
}

io::Result<SocketAddrs> resolve_text(Str s) {
  if (Result<SocketAddr, AddrParseError> a = parse_socket(s); a.is_ok()) return Ok(SocketAddrs(a.value()));

  // "host:port", split at the last ':' (so a bracketed IPv6 literal that did not parse
  // above goes to the resolver with its brackets).
  usize colon = s.len();
  // For "::1:80" the last ':' is at 3, giving host "::1" and port "80", so an unbracketed IPv6
  // host works. `colon` left at the length means none was found.
  for (usize i = s.len(); i != 0; --i) {
    if (s.data()[i - 1] == ':') {
      colon = i - 1;
      break;
    }
  }
  if (colon == s.len()) return Err(io::Error(io::ErrorKind::InvalidInput, "invalid socket address"));
  Result<u16, num::ParseIntError> port = zorv::parse<u16>(s.slice_unchecked(colon + 1, s.len() - colon - 1));
  if (port.is_err()) return Err(invalid_port());
  return resolve_host(s.slice_unchecked(0, colon), port.value());
}

}  // namespace zorv::net::internal
