#include "zorv/std/net/parser.hpp"

namespace zorv::net {
namespace parser {

Option<u32> Parser::read_number(u32 radix, u32 max_digits, u32 bits) {
  const u8* start = p_;
  const u64 limit = (u64(1) << bits) - 1;
  u64 v = 0;
  u32 digits = 0;
  while (p_ != end_) {
    const u8 c = *p_;
    u32 d;
    if (c >= '0' && c <= '9') d = u32(c - '0');
    else if (radix == 16 && c >= 'a' && c <= 'f') d = u32(c - 'a' + 10);
    else if (radix == 16 && c >= 'A' && c <= 'F') d = u32(c - 'A' + 10);
    else break;
    ++p_;
    ++digits;
    v = v * radix + d;
    if (v > limit || (max_digits != 0 && digits > max_digits)) {
      p_ = start;
      return None;
    }
  }
  if (digits == 0) return None;
  return Some(u32(v));
}

Option<Ipv4Addr> Parser::read_ipv4_addr() {
  const u8* start = p_;
  u8 o[4];
  for (usize i = 0; i < 4; ++i) {
    Option<u32> n;
    if (i == 0 || read_given_char('.')) n = read_number(10, 0, 8);
    if (n.is_none()) {
      p_ = start;
      return None;
    }
    o[i] = u8(*n);
  }
  return Some(Ipv4Addr(o[0], o[1], o[2], o[3]));
}

Parser::Groups Parser::read_groups(u16* groups, usize limit) {
  for (usize i = 0; i < limit; ++i) {
    const u8* start = p_;
    if (i + 1 < limit) {
      if ((i == 0 || read_given_char(':')) && ipv4_ahead()) {
        if (Option<Ipv4Addr> v4 = read_ipv4_addr()) {
          const u32 bits = v4->to_bits();
          groups[i] = u16(bits >> 16);
          groups[i + 1] = u16(bits);
          return {i + 2, true};
        }
      }
      p_ = start;
    }
    Option<u32> n;
    if (i == 0 || read_given_char(':')) n = read_number(16, 4, 16);
    if (n.is_none()) {
      p_ = start;
      return {i, false};
    }
    groups[i] = u16(*n);
  }
  return {limit, false};
}

Option<Ipv6Addr> Parser::read_ipv6_addr() {
  const u8* start = p_;
  u16 head[8] = {};
  const Groups h = read_groups(head, 8);
  if (h.count == 8) return Some(Ipv6Addr::from_segments(head));
  // An embedded IPv4 address may only end the address.
  if (h.ipv4 || !read_given_char(':') || !read_given_char(':')) {
    p_ = start;
    return None;
  }
  u16 tail[8] = {};
  const Groups t = read_groups(tail, 8 - (h.count + 1));
  for (usize i = 0; i < t.count; ++i) head[8 - t.count + i] = tail[i];
  return Some(Ipv6Addr::from_segments(head));
}

Option<IpAddr> Parser::read_ip_addr() {
  if (Option<Ipv4Addr> v4 = read_ipv4_addr()) return Some(IpAddr(*v4));
  if (Option<Ipv6Addr> v6 = read_ipv6_addr()) return Some(IpAddr(*v6));
  return None;
}

Option<u16> Parser::read_port() {
  const u8* start = p_;
  if (read_given_char(':'))
    if (Option<u32> n = read_number(10, 0, 16)) return Some(u16(*n));
  p_ = start;
  return None;
}

Option<u32> Parser::read_scope_id() {
  const u8* start = p_;
  if (read_given_char('%'))
    if (Option<u32> n = read_number(10, 0, 32)) return Some(*n);
  p_ = start;
  return None;
}

Option<SocketAddrV4> Parser::read_socket_addr_v4() {
  const u8* start = p_;
  if (Option<Ipv4Addr> ip = read_ipv4_addr())
    if (Option<u16> port = read_port()) return Some(SocketAddrV4(*ip, *port));
  p_ = start;
  return None;
}

Option<SocketAddrV6> Parser::read_socket_addr_v6() {
  const u8* start = p_;
  if (read_given_char('[')) {
    if (Option<Ipv6Addr> ip = read_ipv6_addr()) {
      const u32 scope = read_scope_id().unwrap_or(0);
      if (read_given_char(']'))
        if (Option<u16> port = read_port()) return Some(SocketAddrV6(*ip, *port, 0, scope));
    }
  }
  p_ = start;
  return None;
}

Option<SocketAddr> Parser::read_socket_addr() {
  if (Option<SocketAddrV4> v4 = read_socket_addr_v4()) return Some(SocketAddr(*v4));
  if (Option<SocketAddrV6> v6 = read_socket_addr_v6()) return Some(SocketAddr(*v6));
  return None;
}

}  // namespace parser

namespace internal {
namespace {
// The value of `read` when it consumed the whole text.
template <class T, class F>
Result<T, AddrParseError> parse_all(Str s, F read) {
  parser::Parser p(s);
  Option<T> r = read(p);
  if (r.is_some() && p.is_eof()) return Ok(*r);
  return Err(AddrParseError{});
}
}  // namespace

Result<Ipv4Addr, AddrParseError> parse_ipv4(Str s) {
  return parse_all<Ipv4Addr>(s, [](parser::Parser& p) { return p.read_ipv4_addr(); });
}
Result<Ipv6Addr, AddrParseError> parse_ipv6(Str s) {
  return parse_all<Ipv6Addr>(s, [](parser::Parser& p) { return p.read_ipv6_addr(); });
}
Result<IpAddr, AddrParseError> parse_ip(Str s) {
  return parse_all<IpAddr>(s, [](parser::Parser& p) { return p.read_ip_addr(); });
}
Result<SocketAddrV4, AddrParseError> parse_socket_v4(Str s) {
  return parse_all<SocketAddrV4>(s, [](parser::Parser& p) { return p.read_socket_addr_v4(); });
}
Result<SocketAddrV6, AddrParseError> parse_socket_v6(Str s) {
  return parse_all<SocketAddrV6>(s, [](parser::Parser& p) { return p.read_socket_addr_v6(); });
}
Result<SocketAddr, AddrParseError> parse_socket(Str s) {
  return parse_all<SocketAddr>(s, [](parser::Parser& p) { return p.read_socket_addr(); });
}
}  // namespace internal

}  // namespace zorv::net
