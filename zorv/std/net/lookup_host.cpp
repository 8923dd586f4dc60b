/*
 * Resolves a host name once, then converts the resolver's entries to socket addresses one at a
 * time as the caller asks.
 */
#include "zorv/std/net/lookup_host.hpp"

namespace zorv::net {

io::Result<LookupHost> LookupHost::new_(Str host, u16 port) {
  io::Result<sys::unix_::net::AddrInfo> info = sys::unix_::net::AddrInfo::lookup(host);
  if (info.is_err()) return Err(std::move(info.error()));
  return Ok(LookupHost(std::move(info.value()), port));
}

Option<SocketAddr> LookupHost::next() {
  while (const struct addrinfo* e = info_.next()) {
    if (e->ai_addr == nullptr) continue;
    struct sockaddr_storage storage = {};
    // Capped so that the copy cannot overrun storage.
    const usize len = usize(e->ai_addrlen) < sizeof storage ? usize(e->ai_addrlen) : sizeof storage;
    std::memcpy(&storage, e->ai_addr, len);
    io::Result<SocketAddr> a = internal::sockaddr_to_addr(storage, socklen_t(len));
    // A conversion error, as for another family, is dropped and the loop moves on.
    if (a.is_ok()) return Some(a.value());
  }
  return None;
}

}  // namespace zorv::net
