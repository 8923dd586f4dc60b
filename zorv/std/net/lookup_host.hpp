// Host-name resolution through the C library's resolver (getaddrinfo):
//
//   io::Result<net::LookupHost> r = net::LookupHost::new_("localhost", 80);
//   while (Option<net::SocketAddr> a = r.value().next()) ...   // port 0, see below
//
// Most programs never call this directly: `net::to_socket_addrs` (and so every socket
// operation that takes an address) resolves host names through it and sets the port.
// A failed lookup is kind Other with the text "failed to lookup address information: "
// followed by the resolver's own text (or the OS error for EAI_SYSTEM).
#pragma once

#include "zorv/std/net/addr.hpp"
#include "zorv/std/sys/unix/net.hpp"

namespace zorv::net {

class ZORV_API LookupHost {
 public:
  // Looks `host` up for stream sockets; `port` is remembered for the caller. A host
  // with a NUL byte fails with InvalidInput "data provided contains a nul byte".
  static io::Result<LookupHost> new_(Str host, u16 port);

  // The next IPv4 or IPv6 address in the resolver's order, with port 0; entries of
  // other families are skipped; none at the end.
  Option<SocketAddr> next();
  // The port given to `new_`.
  u16 port() const { return port_; }

 private:
  LookupHost(sys::unix_::net::AddrInfo info, u16 port) : info_(std::move(info)), port_(port) {}
  sys::unix_::net::AddrInfo info_;
  u16 port_;
};

}  // namespace zorv::net
