// `ToSocketAddrs`: everything that names one or more socket addresses, which every
// socket operation taking an address accepts.
//
//   net::to_socket_addrs(net::SocketAddr(net::Ipv4Addr::LOCALHOST, 80))  // that address
//   net::to_socket_addrs("127.0.0.1:80")                  // parsed, no lookup
//   net::to_socket_addrs("localhost:80")                  // resolved, each with port 80
//   net::to_socket_addrs(std::pair("localhost", 80))      // the same
//   net::to_socket_addrs(std::pair(net::Ipv6Addr::LOCALHOST, 80))
//   for (const net::SocketAddr& a : addrs.value()) ...
//
// | value | addresses |
// |---|---|
// | `SocketAddr`, `SocketAddrV4`, `SocketAddrV6` | that one |
// | (`IpAddr` / `Ipv4Addr` / `Ipv6Addr`, port) | `SocketAddr(ip, port)` |
// | (host text, port) | a literal IPv4 or IPv6 address (no brackets, no scope), else every address the resolver gives, in its order, with the port set |
// | text | a literal socket address; else "host:port" split at the last ':' and resolved as (host, port) |
// | `Slice<const SocketAddr>`, `Vec<SocketAddr>` | a copy, in order |
//
// Errors: text without ':' is InvalidInput "invalid socket address"; a port that is not
// a decimal 16-bit number (or, in a pair, not in 0..=65535) InvalidInput "invalid port
// value"; a host with a NUL byte InvalidInput "data provided contains a nul byte"; a
// failed lookup the resolver's error (zorv/std/net/lookup_host.hpp). A program's own
// type joins in by specialising `zorv::net::ToSocketAddrs<T>` with
// `static io::Result<SocketAddrs> to_socket_addrs(const T&)`.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/std/net/addr.hpp"

namespace zorv::net {

// The addresses a value names, in order: `next()` walks them, and range-for visits
// the ones not yet taken. One address is held without allocating.
class ZORV_API SocketAddrs {
 public:
  SocketAddrs(const SocketAddr& one) : one_(one), many_(), single_(true) {}
  explicit SocketAddrs(Vec<SocketAddr>&& all) : one_(Ipv4Addr(), 0), many_(std::move(all)), single_(false) {}

  Option<SocketAddr> next() {
    if (pos_ >= len()) return None;
    return Some(data()[pos_++]);
  }
  // The addresses not yet taken.
  const SocketAddr* begin() const { return data() + pos_; }
  const SocketAddr* end() const { return data() + len(); }
  usize remaining() const { return len() - pos_; }

 private:
  const SocketAddr* data() const { return single_ ? &one_ : many_.data(); }
  usize len() const { return single_ ? 1 : many_.len(); }
  SocketAddr one_;
  Vec<SocketAddr> many_;
  bool single_;
  usize pos_ = 0;
};

// The interface; see the table above.
template <class T>
struct ToSocketAddrs;

namespace internal {
ZORV_API io::Result<SocketAddrs> resolve_text(Str s);
ZORV_API io::Result<SocketAddrs> resolve_host(Str host, u16 port);
ZORV_API io::Error invalid_port();

// The key type under which a value is looked up: string literals become `const char*`.
template <class T>
using AddrKey = std::remove_cv_t<std::decay_t<const T>>;

template <class T>
concept Text = std::is_convertible_v<const T&, Str>;
template <class T>
concept Ip = std::same_as<T, IpAddr> || std::same_as<T, Ipv4Addr> || std::same_as<T, Ipv6Addr>;

// A port given as any integer type, checked to be in 0..=65535.
template <std::integral P>
Option<u16> to_port(P p) {
  if constexpr (std::is_signed_v<P>) {
    if (p < 0) return None;
  }
  if (static_cast<std::make_unsigned_t<P>>(p) > 65535u) return None;
  return Some(u16(p));
}
}  // namespace internal

template <class T>
concept SocketAddrSource = requires(const T& v) {
  { ToSocketAddrs<internal::AddrKey<T>>::to_socket_addrs(v) } -> std::same_as<io::Result<SocketAddrs>>;
};

// The addresses `v` names.
template <SocketAddrSource T>
io::Result<SocketAddrs> to_socket_addrs(const T& v) {
  return ToSocketAddrs<internal::AddrKey<T>>::to_socket_addrs(v);
}

template <>
struct ToSocketAddrs<SocketAddr> {
  static io::Result<SocketAddrs> to_socket_addrs(const SocketAddr& a) { return Ok(SocketAddrs(a)); }
};
template <>
struct ToSocketAddrs<SocketAddrV4> {
  static io::Result<SocketAddrs> to_socket_addrs(const SocketAddrV4& a) { return Ok(SocketAddrs(SocketAddr(a))); }
};
template <>
struct ToSocketAddrs<SocketAddrV6> {
  static io::Result<SocketAddrs> to_socket_addrs(const SocketAddrV6& a) { return Ok(SocketAddrs(SocketAddr(a))); }
};

template <internal::Ip I, std::integral P>
struct ToSocketAddrs<std::pair<I, P>> {
  static io::Result<SocketAddrs> to_socket_addrs(const std::pair<I, P>& v) {
    Option<u16> port = internal::to_port(v.second);
    if (port.is_none()) return Err(internal::invalid_port());
    return Ok(SocketAddrs(SocketAddr(IpAddr(v.first), *port)));
  }
};

template <internal::Text H, std::integral P>
struct ToSocketAddrs<std::pair<H, P>> {
  static io::Result<SocketAddrs> to_socket_addrs(const std::pair<H, P>& v) {
    Option<u16> port = internal::to_port(v.second);
    if (port.is_none()) return Err(internal::invalid_port());
    return internal::resolve_host(Str(v.first), *port);
  }
};

template <internal::Text T>
struct ToSocketAddrs<T> {
  static io::Result<SocketAddrs> to_socket_addrs(const T& v) { return internal::resolve_text(Str(v)); }
};

template <>
struct ToSocketAddrs<Slice<const SocketAddr>> {
  static io::Result<SocketAddrs> to_socket_addrs(Slice<const SocketAddr> v) {
    Vec<SocketAddr> all = Vec<SocketAddr>::with_capacity(v.len());
    all.extend_from_slice(v);
    return Ok(SocketAddrs(std::move(all)));
  }
};
template <>
struct ToSocketAddrs<Slice<SocketAddr>> : ToSocketAddrs<Slice<const SocketAddr>> {};
template <>
struct ToSocketAddrs<Vec<SocketAddr>> {
  static io::Result<SocketAddrs> to_socket_addrs(const Vec<SocketAddr>& v) {
    return ToSocketAddrs<Slice<const SocketAddr>>::to_socket_addrs(v.as_slice());
  }
};

}  // namespace zorv::net
