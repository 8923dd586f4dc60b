// Socket addresses: an IP address with a port (`SocketAddrV4`, `SocketAddrV6`, and
// the either-family `SocketAddr`).
//
//   net::SocketAddr a(net::Ipv4Addr::LOCALHOST, 8080);
//   zorv::format("{}", a);                                     // "127.0.0.1:8080"
//   net::SocketAddrV6 b(net::Ipv6Addr::LOCALHOST, 80, 0, 3);
//   zorv::format("{}", b);                                     // "[::1%3]:80"
//   zorv::parse<net::SocketAddr>("[::1]:443");                 // zorv/std/net/parser.hpp
//
// Each is stored as the kernel's own structure (`sockaddr_in`, 16 bytes, or
// `sockaddr_in6`, 28 bytes); `as_sockaddr()` and `sockaddr_len()` hand it to a system
// call unchanged. Ports are given and returned in host order; the IPv6 flow
// information and scope id are stored as given (no byte-order conversion).
//
// Text forms (Display; Debug is the same): "a.b.c.d:port", "[v6]:port", and
// "[v6%scope]:port" when the scope id is not 0; flow information is never shown.
// Width, fill, alignment and precision apply to the whole text.
#pragma once

#include <sys/socket.h>

#include "zorv/std/io/error.hpp"
#include "zorv/std/net/ip.hpp"

namespace zorv::net {

// An IPv4 address and a port, laid out as the C `sockaddr_in`.
class ZORV_API SocketAddrV4 {
 public:
  SocketAddrV4(Ipv4Addr ip, u16 port) : inner_{} {
    inner_.sin_family = AF_INET;
    inner_.sin_port = htons(port);
    inner_.sin_addr = ip.as_in_addr();
  }
  // From the C structure; the family must be AF_INET.
  static SocketAddrV4 from_sockaddr_in(const struct sockaddr_in& a) {
    SocketAddrV4 r(Ipv4Addr(), 0);
    r.inner_ = a;
    return r;
  }

  Ipv4Addr ip() const { return Ipv4Addr::from_in_addr(inner_.sin_addr); }
  void set_ip(Ipv4Addr ip) { inner_.sin_addr = ip.as_in_addr(); }
  u16 port() const { return ntohs(inner_.sin_port); }
  void set_port(u16 port) { inner_.sin_port = htons(port); }

  const struct sockaddr_in& as_sockaddr_in() const { return inner_; }
  const struct sockaddr* as_sockaddr() const { return reinterpret_cast<const struct sockaddr*>(&inner_); }
  static constexpr socklen_t sockaddr_len() { return sizeof(struct sockaddr_in); }

  friend bool operator==(const SocketAddrV4& a, const SocketAddrV4& b) {
    return a.inner_.sin_port == b.inner_.sin_port && a.inner_.sin_addr.s_addr == b.inner_.sin_addr.s_addr;
  }
  // By (address, port).
  friend std::strong_ordering operator<=>(const SocketAddrV4& a, const SocketAddrV4& b) {
    if (auto c = a.ip() <=> b.ip(); c != 0) return c;
    return a.port() <=> b.port();
  }

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

  // "255.255.255.255:65535".
  static constexpr usize MAX_TEXT = 21;
  usize write_text(char* out) const;

 private:
  struct sockaddr_in inner_;
};

// An IPv6 address, a port, flow information and a scope id, laid out as the C
// `sockaddr_in6`.
class ZORV_API SocketAddrV6 {
 public:
  SocketAddrV6(const Ipv6Addr& ip, u16 port, u32 flowinfo, u32 scope_id) : inner_{} {
    inner_.sin6_family = AF_INET6;
    inner_.sin6_port = htons(port);
    inner_.sin6_flowinfo = flowinfo;
    inner_.sin6_addr = ip.as_in6_addr();
    inner_.sin6_scope_id = scope_id;
  }
  // From the C structure; the family must be AF_INET6.
  static SocketAddrV6 from_sockaddr_in6(const struct sockaddr_in6& a) {
    SocketAddrV6 r(Ipv6Addr(), 0, 0, 0);
    r.inner_ = a;
    return r;
  }

  Ipv6Addr ip() const { return Ipv6Addr::from_in6_addr(inner_.sin6_addr); }
  void set_ip(const Ipv6Addr& ip) { inner_.sin6_addr = ip.as_in6_addr(); }
  u16 port() const { return ntohs(inner_.sin6_port); }
  void set_port(u16 port) { inner_.sin6_port = htons(port); }
  u32 flowinfo() const { return inner_.sin6_flowinfo; }
  void set_flowinfo(u32 v) { inner_.sin6_flowinfo = v; }
  u32 scope_id() const { return inner_.sin6_scope_id; }
  void set_scope_id(u32 v) { inner_.sin6_scope_id = v; }

  const struct sockaddr_in6& as_sockaddr_in6() const { return inner_; }
  const struct sockaddr* as_sockaddr() const { return reinterpret_cast<const struct sockaddr*>(&inner_); }
  static constexpr socklen_t sockaddr_len() { return sizeof(struct sockaddr_in6); }

  // Port, address, flow information and scope id all equal.
  friend bool operator==(const SocketAddrV6& a, const SocketAddrV6& b) {
    return a.inner_.sin6_port == b.inner_.sin6_port && a.ip() == b.ip() &&
           a.inner_.sin6_flowinfo == b.inner_.sin6_flowinfo && a.inner_.sin6_scope_id == b.inner_.sin6_scope_id;
  }
  // By (address, port) only: two values that differ in flow information or scope id
  // are unequal and yet neither less nor greater (weak ordering: equivalent).
  friend std::weak_ordering operator<=>(const SocketAddrV6& a, const SocketAddrV6& b) {
    if (auto c = a.ip() <=> b.ip(); c != 0) return c;
    return a.port() <=> b.port();
  }

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

  // 32 hex digits, 7 colons, 2 brackets, "%" and 10 digits, ":" and 5 digits.
  static constexpr usize MAX_TEXT = 58;
  usize write_text(char* out) const;

 private:
  struct sockaddr_in6 inner_;
};

static_assert(sizeof(SocketAddrV4) == 16 && sizeof(SocketAddrV6) == 28);

// Either a `SocketAddrV4` or a `SocketAddrV6`. The stored family field is the variant.
class ZORV_API SocketAddr {
 public:
  SocketAddr(const SocketAddrV4& a) { u_.v4 = a.as_sockaddr_in(); }
  SocketAddr(const SocketAddrV6& a) { u_.v6 = a.as_sockaddr_in6(); }
  // V4 or V6 by the address's family; flow information and scope id 0.
  SocketAddr(const IpAddr& ip, u16 port) {
    if (ip.is_ipv4()) u_.v4 = SocketAddrV4(ip.v4(), port).as_sockaddr_in();
    else u_.v6 = SocketAddrV6(ip.v6(), port, 0, 0).as_sockaddr_in6();
  }
  SocketAddr(Ipv4Addr ip, u16 port) : SocketAddr(SocketAddrV4(ip, port)) {}
  SocketAddr(const Ipv6Addr& ip, u16 port) : SocketAddr(SocketAddrV6(ip, port, 0, 0)) {}

  bool is_ipv4() const { return u_.v4.sin_family == AF_INET; }
  bool is_ipv6() const { return !is_ipv4(); }
  // The variant; the caller has checked the family.
  SocketAddrV4 v4() const { return SocketAddrV4::from_sockaddr_in(u_.v4); }
  SocketAddrV6 v6() const { return SocketAddrV6::from_sockaddr_in6(u_.v6); }
  Option<SocketAddrV4> as_v4() const {
    if (!is_ipv4()) return None;
    return Some(v4());
  }
  Option<SocketAddrV6> as_v6() const {
    if (is_ipv4()) return None;
    return Some(v6());
  }

  IpAddr ip() const {
    if (is_ipv4()) return IpAddr(Ipv4Addr::from_in_addr(u_.v4.sin_addr));
    return IpAddr(Ipv6Addr::from_in6_addr(u_.v6.sin6_addr));
  }
  // Replaces the address in place when the family matches; otherwise the whole value
  // becomes SocketAddr(ip, port()) (an IPv6 flow information and scope id are lost).
  void set_ip(const IpAddr& ip);
  u16 port() const { return ntohs(is_ipv4() ? u_.v4.sin_port : u_.v6.sin6_port); }
  void set_port(u16 port) {
    if (is_ipv4()) u_.v4.sin_port = htons(port);
    else u_.v6.sin6_port = htons(port);
  }

  // The stored structure and its length (16 or 28), for system calls.
  const struct sockaddr* as_sockaddr() const { return &u_.sa; }
  socklen_t sockaddr_len() const { return is_ipv4() ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6); }

  friend bool operator==(const SocketAddr& a, const SocketAddr& b) {
    if (a.is_ipv4() != b.is_ipv4()) return false;
    return a.is_ipv4() ? a.v4() == b.v4() : a.v6() == b.v6();
  }
  // Every V4 before every V6.
  friend std::weak_ordering operator<=>(const SocketAddr& a, const SocketAddr& b) {
    if (a.is_ipv4() != b.is_ipv4()) return a.is_ipv4() ? std::weak_ordering::less : std::weak_ordering::greater;
    if (a.is_ipv4()) return a.v4() <=> b.v4();
    return a.v6() <=> b.v6();
  }

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

 private:
  union {
    struct sockaddr sa;
    struct sockaddr_in v4;
    struct sockaddr_in6 v6;
  } u_;
};

static_assert(sizeof(SocketAddr) == 28);

namespace internal {
// The socket address the kernel wrote into `storage` (`len` bytes): AF_INET and
// AF_INET6 become V4 and V6 (panicking if `len` is too short for the structure); any
// other family fails with InvalidInput "invalid argument".
ZORV_API io::Result<SocketAddr> sockaddr_to_addr(const struct sockaddr_storage& storage, socklen_t len);
}  // namespace internal

}  // namespace zorv::net
