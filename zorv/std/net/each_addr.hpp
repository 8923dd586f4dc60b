// Private helper of the socket types (not for programs): run a per-address operation
// over a resolved address list.
#pragma once

#include "zorv/std/net/to_socket_addrs.hpp"

namespace zorv::net::internal {

ZORV_API io::Error no_addresses();

// `op` on each address in order until one succeeds. A failed resolution is returned
// unchanged; when every address fails, the last error; when there was no address,
// InvalidInput "could not resolve to any addresses".
template <class T, class Op>
io::Result<T> each_addr(io::Result<SocketAddrs> addrs, Op&& op) {
  if (addrs.is_err()) return Err(std::move(addrs.error()));
  Option<io::Error> last;
  while (Option<SocketAddr> a = addrs.value().next()) {
    io::Result<T> r = op(*a);
    if (r.is_ok()) return r;
    last = Some(std::move(r.error()));
  }
  if (last.is_some()) return Err(std::move(*last));
  return Err(no_addresses());
}

}  // namespace zorv::net::internal
