// Parsing the text forms of addresses:
//
//   zorv::parse<net::Ipv4Addr>("192.0.2.1")          // Ok
//   zorv::parse<net::Ipv6Addr>("::ffff:192.0.2.1")   // Ok
//   zorv::parse<net::IpAddr>("fe80::1")              // IPv4 is tried first, then IPv6
//   zorv::parse<net::SocketAddrV4>("1.2.3.4:80")
//   zorv::parse<net::SocketAddrV6>("[fe80::1%3]:80")  // scope id 3, flow information 0
//   zorv::parse<net::SocketAddr>("[::1]:443")        // V4 first, then V6
//
// The whole text must be one address, otherwise the result is `AddrParseError`
// ("invalid IP address syntax"); nothing is ever partly parsed. IPv4 numbers are
// decimal, at most 255, with any number of digits (leading zeros are accepted:
// "01.02.03.004" is 1.2.3.4). IPv6 groups are 1 to 4 hexadecimal digits in either
// case; "::" stands for at least one zero group; an embedded IPv4 address may only end
// the address. Ports are decimal, at most 65535; scope ids decimal 32-bit. Nothing
// allocates.
#pragma once

#include "zorv/core/num/from_str.hpp"
#include "zorv/std/net/addr.hpp"

namespace zorv::net {

// The text was not an address of the asked kind. Display and description: "invalid IP
// address syntax"; Debug: AddrParseError(()).
struct ZORV_API AddrParseError {
  friend constexpr bool operator==(AddrParseError, AddrParseError) { return true; }
  Str description() const { return "invalid IP address syntax"; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("AddrParseError(())"); }
};

namespace parser {

// A cursor over the bytes of an address text. Every composite read is atomic: when
// it fails, the cursor is back where that read started.
class ZORV_API Parser {
 public:
  explicit Parser(Str s) : p_(s.bytes()), end_(s.bytes() + s.len()) {}

  bool is_eof() const { return p_ == end_; }

  Option<Ipv4Addr> read_ipv4_addr();
  Option<Ipv6Addr> read_ipv6_addr();
  Option<IpAddr> read_ip_addr();
  // ":" and a decimal 16-bit number.
  Option<u16> read_port();
  // "%" and a decimal 32-bit number.
  Option<u32> read_scope_id();
  Option<SocketAddrV4> read_socket_addr_v4();
  Option<SocketAddrV6> read_socket_addr_v6();
  Option<SocketAddr> read_socket_addr();

 private:
  bool read_given_char(u8 c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Decimal digits (any number of them) into a value below 2^bits; none on overflow
  // or when no digit comes next.
  Option<u32> read_decimal(u32 bits);

  const u8* p_;
  const u8* end_;
};

}  // namespace parser

namespace internal {
ZORV_API Result<Ipv4Addr, AddrParseError> parse_ipv4(Str s);
ZORV_API Result<Ipv6Addr, AddrParseError> parse_ipv6(Str s);
ZORV_API Result<IpAddr, AddrParseError> parse_ip(Str s);
ZORV_API Result<SocketAddrV4, AddrParseError> parse_socket_v4(Str s);
ZORV_API Result<SocketAddrV6, AddrParseError> parse_socket_v6(Str s);
ZORV_API Result<SocketAddr, AddrParseError> parse_socket(Str s);
}  // namespace internal

}  // namespace zorv::net

namespace zorv {
template <>
struct FromStr<net::Ipv4Addr> {
  using Err = net::AddrParseError;
  static Result<net::Ipv4Addr, Err> from_str(Str s) { return net::internal::parse_ipv4(s); }
};
template <>
struct FromStr<net::Ipv6Addr> {
  using Err = net::AddrParseError;
  static Result<net::Ipv6Addr, Err> from_str(Str s) { return net::internal::parse_ipv6(s); }
};
template <>
struct FromStr<net::IpAddr> {
  using Err = net::AddrParseError;
  static Result<net::IpAddr, Err> from_str(Str s) { return net::internal::parse_ip(s); }
};
template <>
struct FromStr<net::SocketAddrV4> {
  using Err = net::AddrParseError;
  static Result<net::SocketAddrV4, Err> from_str(Str s) { return net::internal::parse_socket_v4(s); }
};
template <>
struct FromStr<net::SocketAddrV6> {
  using Err = net::AddrParseError;
  static Result<net::SocketAddrV6, Err> from_str(Str s) { return net::internal::parse_socket_v6(s); }
};
template <>
struct FromStr<net::SocketAddr> {
  using Err = net::AddrParseError;
  static Result<net::SocketAddr, Err> from_str(Str s) { return net::internal::parse_socket(s); }
};
}  // namespace zorv
