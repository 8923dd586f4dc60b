/*
 * Implements the UDP socket as a thin layer over the `Socket` in `inner_`. Address lists arrive as
 * a Result, so a failed lookup comes back from the call that would have used the list. Binding and
 * connecting walk the list through each_addr, while a send takes just its first entry. Receiving
 * and peeking share one routine and differ by a flag, and the multicast joins and leaves share two
 * structure builders.
 */
#include "zorv/std/net/udp.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/std/net/each_addr.hpp"

namespace zorv::net {

using sys::unix_::net::Socket;

io::Result<UdpSocket> UdpSocket::bind_addrs(io::Result<SocketAddrs> addrs) {
  return internal::each_addr<UdpSocket>(std::move(addrs), [](const SocketAddr& a) -> io::Result<UdpSocket> {
    // A new socket is opened per candidate because its family comes from the address: an IPv6
    // socket could not be bound to an IPv4 address tried next. Errors return from the lambda only,
    // which leaves each_addr to decide whether to go on.
    io::Result<Socket> s = Socket::new_(a.as_sockaddr(), SOCK_DGRAM);
    if (s.is_err()) return Err(std::move(s.error()));
    ZORV_TRY(s.value().bind(a.as_sockaddr(), a.sockaddr_len()));
    return Ok(UdpSocket(std::move(s.value())));
  });
}

io::Result<UdpSocket::Received> UdpSocket::recv_from_flags(Slice<u8> buf, int flags) const {
  struct sockaddr_storage storage;
  socklen_t len;
  io::Result<usize> n = inner_.recv_from(buf, flags, storage, len);
  if (n.is_err()) return Err(std::move(n.error()));
  io::Result<SocketAddr> addr = internal::sockaddr_to_addr(storage, len);
  if (addr.is_err()) return Err(std::move(addr.error()));
  return Ok(Received{n.value(), addr.value()});
}

io::Result<UdpSocket::Received> UdpSocket::recv_from(Slice<u8> buf) const { return recv_from_flags(buf, 0); }
io::Result<UdpSocket::Received> UdpSocket::peek_from(Slice<u8> buf) const { return recv_from_flags(buf, MSG_PEEK); }

io::Result<usize> UdpSocket::send_to_addrs(Slice<const u8> buf, io::Result<SocketAddrs> addrs) const {
  if (addrs.is_err()) return Err(std::move(addrs.error()));
  Option<SocketAddr> a = addrs.value().next();
  if (a.is_none()) return Err(io::Error(io::ErrorKind::InvalidInput, "no addresses to send data to"));
  return inner_.send_to(buf, a->as_sockaddr(), a->sockaddr_len());
}

io::Result<Unit> UdpSocket::connect_addrs(io::Result<SocketAddrs> addrs) const {
  // Unlike in bind_addrs, the attempts share this one existing socket, so an address is usable
  // only if it suits the family the socket was created with.
  return internal::each_addr<Unit>(std::move(addrs), [this](const SocketAddr& a) -> io::Result<Unit> {
    return inner_.connect(a.as_sockaddr(), a.sockaddr_len());
  });
}

io::Result<UdpSocket> UdpSocket::try_clone() const {
  io::Result<Socket> s = inner_.duplicate();
  if (s.is_err()) return Err(std::move(s.error()));
  return Ok(UdpSocket(std::move(s.value())));
}

namespace {
struct ip_mreq mreq_v4(Ipv4Addr group, Ipv4Addr interface) {
  struct ip_mreq m = {};
  m.imr_multiaddr = group.as_in_addr();
  m.imr_interface = interface.as_in_addr();
  return m;
}
struct ipv6_mreq mreq_v6(const Ipv6Addr& group, u32 interface) {
  struct ipv6_mreq m = {};
  m.ipv6mr_multiaddr = group.as_in6_addr();
  m.ipv6mr_interface = interface;
  return m;
}
}  // namespace

io::Result<Unit> UdpSocket::join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  const struct ip_mreq m = mreq_v4(group, interface);
  return inner_.setsockopt_raw(IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
}
io::Result<Unit> UdpSocket::leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  // Pass the same group and interface as in the join, so that the shared builder gives the kernel
  // the same request to match.
  const struct ip_mreq m = mreq_v4(group, interface);
  return inner_.setsockopt_raw(IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m);
}
io::Result<Unit> UdpSocket::join_multicast_v6(const Ipv6Addr& group, u32 interface) const {
  const struct ipv6_mreq m = mreq_v6(group, interface);
  return inner_.setsockopt_raw(IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &m, sizeof m);
}
io::Result<Unit> UdpSocket::leave_multicast_v6(const Ipv6Addr& group, u32 interface) const {
  const struct ipv6_mreq m = mreq_v6(group, interface);
  return inner_.setsockopt_raw(IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, &m, sizeof m);
}

fmt::Result UdpSocket::fmt_debug(fmt::Formatter& f) const {
  fmt::DebugStruct d = f.debug_struct("UdpSocket");
  io::Result<SocketAddr> local = local_addr();
  // A failed address lookup only drops the "addr" field; the descriptor is still printed.
  if (local.is_ok()) d.field("addr", local.value());
  const int fd = inner_.raw();
  return d.field("fd", fd).finish();
}

}  // namespace zorv::net
