// UDP: `UdpSocket`, datagrams to and from any peer, or to one peer after `connect`.
//
//   io::Result<net::UdpSocket> a = net::UdpSocket::bind("127.0.0.1:0");
//   io::Result<net::UdpSocket> b = net::UdpSocket::bind("127.0.0.1:0");
//   a.value().send_to(io::as_bytes("hi"), b.value().local_addr().unwrap());
//   u8 buf[64];
//   auto [n, from] = b.value().recv_from(buf).unwrap();
//
// Addresses are anything `net::to_socket_addrs` takes. `bind` and `connect` try the
// resolved addresses in order (the last error when all fail); `send_to` sends to the
// first resolved address (InvalidInput "no addresses to send data to" when there is
// none). A datagram longer than the buffer is cut to it. Every descriptor is
// close-on-exec; sends use MSG_NOSIGNAL.
#pragma once

#include "zorv/std/net/tcp.hpp"

namespace zorv::net {

class ZORV_API UdpSocket {
 public:
  template <SocketAddrSource A>
  static io::Result<UdpSocket> bind(const A& addr) {
    return bind_addrs(to_socket_addrs(addr));
  }
  static io::Result<UdpSocket> bind_addrs(io::Result<SocketAddrs> addrs);

  explicit UdpSocket(sys::unix_::net::Socket inner) : inner_(std::move(inner)) {}
  static UdpSocket from_raw_fd(int fd) { return UdpSocket(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd))); }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }
  const sys::unix_::net::Socket& socket() const { return inner_; }

  struct Received {
    usize len;
    SocketAddr addr;
  };
  // One datagram and its sender (recvfrom).
  io::Result<Received> recv_from(Slice<u8> buf) const;
  // The same, leaving the datagram queued (MSG_PEEK).
  io::Result<Received> peek_from(Slice<u8> buf) const;
  // One datagram to `addr` (sendto with MSG_NOSIGNAL); the bytes sent.
  template <SocketAddrSource A>
  io::Result<usize> send_to(Slice<const u8> buf, const A& addr) const {
    return send_to_addrs(buf, to_socket_addrs(addr));
  }
  io::Result<usize> send_to_addrs(Slice<const u8> buf, io::Result<SocketAddrs> addrs) const;

  // Sets the default peer (connect, retried on EINTR): `send` goes there and only its
  // datagrams are received.
  template <SocketAddrSource A>
  io::Result<Unit> connect(const A& addr) const {
    return connect_addrs(to_socket_addrs(addr));
  }
  io::Result<Unit> connect_addrs(io::Result<SocketAddrs> addrs) const;
  io::Result<usize> send(Slice<const u8> buf) const { return inner_.send_with_flags(buf, 0); }
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.recv_with_flags(buf, 0); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }

  io::Result<SocketAddr> peer_addr() const { return internal::socket_addr(inner_, true); }
  io::Result<SocketAddr> local_addr() const { return internal::socket_addr(inner_, false); }
  io::Result<UdpSocket> try_clone() const;

  io::Result<Unit> set_broadcast(bool on) const { return inner_.setsockopt_int(SOL_SOCKET, SO_BROADCAST, on); }
  io::Result<bool> broadcast() const { return inner_.getsockopt_bool(SOL_SOCKET, SO_BROADCAST); }
  io::Result<Unit> set_multicast_loop_v4(bool on) const {
    return inner_.setsockopt_int(IPPROTO_IP, IP_MULTICAST_LOOP, on);
  }
  io::Result<bool> multicast_loop_v4() const { return inner_.getsockopt_bool(IPPROTO_IP, IP_MULTICAST_LOOP); }
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const {
    return inner_.setsockopt_int(IPPROTO_IP, IP_MULTICAST_TTL, int(ttl));
  }
  io::Result<u32> multicast_ttl_v4() const { return inner_.getsockopt_u32(IPPROTO_IP, IP_MULTICAST_TTL); }
  io::Result<Unit> set_multicast_loop_v6(bool on) const {
    return inner_.setsockopt_int(IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on);
  }
  io::Result<bool> multicast_loop_v6() const { return inner_.getsockopt_bool(IPPROTO_IPV6, IPV6_MULTICAST_LOOP); }
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.setsockopt_int(IPPROTO_IP, IP_TTL, int(ttl)); }
  io::Result<u32> ttl() const { return inner_.getsockopt_u32(IPPROTO_IP, IP_TTL); }
  // Joins or leaves `group` on the interface with address `interface` (ip_mreq) or the
  // interface numbered `interface` (ipv6_mreq; 0 lets the kernel choose).
  io::Result<Unit> join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  io::Result<Unit> leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  io::Result<Unit> join_multicast_v6(const Ipv6Addr& group, u32 interface) const;
  io::Result<Unit> leave_multicast_v6(const Ipv6Addr& group, u32 interface) const;

  io::Result<Unit> set_read_timeout(Option<Duration> dur) const { return inner_.set_timeout(dur, SO_RCVTIMEO); }
  io::Result<Unit> set_write_timeout(Option<Duration> dur) const { return inner_.set_timeout(dur, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }
  io::Result<Unit> set_nonblocking(bool nonblocking) const { return inner_.set_nonblocking(nonblocking); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }

  // UdpSocket { addr: <local>, fd: N }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  io::Result<Received> recv_from_flags(Slice<u8> buf, int flags) const;
  sys::unix_::net::Socket inner_;
};

}  // namespace zorv::net
