#include "zorv/std/net/parser.hpp"

namespace zorv::net {
namespace parser {

namespace {
bool is_digit(u8 c) { return unsigned(c - '0') < 10; }

// The value of each byte as a hexadecimal digit (either case), 16 for the others: a
// table, since the digit loop runs for every byte of an IPv6 text.
struct HexTable {
  u8 value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = 16;
    for (int c = '0'; c <= '9'; ++c) value[c] = u8(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = value[c - 'a' + 'A'] = u8(c - 'a' + 10);
  }
};
constexpr HexTable HEX;
u32 hex_value(u8 c) { return HEX.value[c]; }

// A dotted quad starting at `q`: four decimal numbers of any length, each at most
// 255, between three dots. Returns where it ends, or null when none starts at `q`.
const u8* read_dotted_quad(const u8* q, const u8* end, u32& bits) {
  u32 v = 0;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) {
      if (q == end || *q != '.') return nullptr;
      ++q;
    }
    if (q == end || !is_digit(*q)) return nullptr;
    u32 n = 0;
    do {
      n = n * 10 + u32(*q - '0');
      if (n > 255) return nullptr;
      ++q;
    } while (q != end && is_digit(*q));
    v = v << 8 | n;
  }
  bits = v;
  return q;
}

// What one position of an IPv6 address holds: nothing (count 0), a group of 1 to 4
// hexadecimal digits (count 1) or, when `ipv4_fits`, an IPv4 address (count 2, its
// bits in `value`). A run of decimal digits followed by '.' is first read as an IPv4
// address; when that fails it is still a group if it is short enough (the '.' then
// ends the address and the caller's check of what follows refuses it).
struct Piece {
  const u8* end;
  u32 value;
  u32 count;
};
Piece read_piece(const u8* q, const u8* end, bool ipv4_fits) {
  const u8* r = q;
  u32 v = 0;
  bool decimal = true;
  for (; r != end; ++r) {
    const u32 d = hex_value(*r);
    if (d == 16) break;
    decimal = decimal && d < 10;
    v = v << 4 | d;  // only the last four digits matter: five or more are refused
  }
  const usize len = usize(r - q);
  if (ipv4_fits && len != 0 && decimal && r != end && *r == '.') {
    u32 bits;
    if (const u8* e = read_dotted_quad(q, end, bits)) return {e, bits, 2};
  }
  if (len >= 1 && len <= 4) return {r, v, 1};
  return {q, 0, 0};
}
}  // namespace

Option<u32> Parser::read_decimal(u32 bits) {
  const u64 limit = (u64(1) << bits) - 1;
  const u8* q = p_;
  u64 v = 0;
  for (; q != end_ && is_digit(*q); ++q) {
    v = v * 10 + u32(*q - '0');
    if (v > limit) return None;
  }
  if (q == p_) return None;
  p_ = q;
  return Some(u32(v));
}

Option<Ipv4Addr> Parser::read_ipv4_addr() {
  u32 bits;
  const u8* e = read_dotted_quad(p_, end_, bits);
  if (e == nullptr) return None;
  p_ = e;
  return Some(Ipv4Addr::from_bits(bits));
}

// One pass from left to right. Groups are kept in the order read; `head` of them came
// before the "::", whose zeros are put in when the address is complete. Positions
// are separated by ':' except the first one and the one right after "::". A
// position that holds nothing leaves its ':' unread: that is where a "::" may
// start, or where the address ends when the "::" was already seen. "::" stands for at
// least one zero group, so it takes one of the eight places; an embedded IPv4
// address takes two and may only end the address.
Option<Ipv6Addr> Parser::read_ipv6_addr() {
  u16 g[8];
  usize n = 0;
  usize head = 0;
  bool elided = false;
  bool first = true;
  const u8* q = p_;
  for (;;) {
    const usize room = 8 - n - (elided ? 1 : 0);
    if (room == 0) break;
    const u8* before = q;
    Piece piece{q, 0, 0};
    if (first || (q != end_ && *q == ':')) piece = read_piece(first ? q : q + 1, end_, room >= 2);
    if (piece.count == 2) {
      g[n] = u16(piece.value >> 16);
      g[n + 1] = u16(piece.value);
      n += 2;
      q = piece.end;
      if (!elided && n != 8) return None;
      break;
    }
    if (piece.count == 1) {
      g[n++] = u16(piece.value);
      q = piece.end;
      first = false;
      continue;
    }
    q = before;
    if (elided) break;
    if (end_ - q < 2 || q[0] != ':' || q[1] != ':') return None;
    q += 2;
    head = n;
    elided = true;
    first = true;
  }
  u16 s[8] = {};
  const usize tail = elided ? n - head : 0;
  for (usize i = 0; i < n - tail; ++i) s[i] = g[i];
  for (usize i = 0; i < tail; ++i) s[8 - tail + i] = g[head + i];
  p_ = q;
  return Some(Ipv6Addr::from_segments(s));
}

Option<IpAddr> Parser::read_ip_addr() {
  if (Option<Ipv4Addr> v4 = read_ipv4_addr()) return Some(IpAddr(*v4));
  if (Option<Ipv6Addr> v6 = read_ipv6_addr()) return Some(IpAddr(*v6));
  return None;
}

Option<u16> Parser::read_port() {
  const u8* start = p_;
  if (read_given_char(':'))
    if (Option<u32> n = read_decimal(16)) return Some(u16(*n));
  p_ = start;
  return None;
}

Option<u32> Parser::read_scope_id() {
  const u8* start = p_;
  if (read_given_char('%'))
    if (Option<u32> n = read_decimal(32)) return Some(*n);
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
