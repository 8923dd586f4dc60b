// Parsing address texts: the accepted and refused forms, round trips through Display,
// and agreement with the C library's inet_pton.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <random>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::debug;
using net_test::show;
using zorv::u16;
using zorv::u8;

namespace {
// The Display form of what `text` parses to as T, or "error".
template <class T>
std::string reparse(const char* text) {
  zorv::Result<T, AddrParseError> r = zorv::parse<T>(text);
  return r.is_ok() ? show(r.value()) : "error";
}
}  // namespace

TEST(Parser, Ipv4Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"1.2.3.4", "1.2.3.4"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"01.02.03.004", "1.2.3.4"},  // leading zeros count as digits
      {"0000000000127.0.0.1", "127.0.0.1"},
      {"1.2.3", "error"},
      {"1.2.3.4.5", "error"},
      {"256.0.0.1", "error"},
      {"1.2.3.256", "error"},
      {"1.2.3.-4", "error"},
      {"1.2.3.+4", "error"},
      {" 1.2.3.4", "error"},
      {"1.2.3.4 ", "error"},
      {"1..2.3", "error"},
      {"1.2.3.", "error"},
      {"", "error"},
      {"a.b.c.d", "error"},
      {"99999999999999999999.0.0.1", "error"},  // overflow is caught, not wrapped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reparse<Ipv4Addr>(c.in), c.out) << c.in;
    // An IPv4 text is an IpAddr too, and nothing else becomes one as IPv4.
    const std::string ip = reparse<IpAddr>(c.in);
    if (std::strcmp(c.out, "error") != 0) EXPECT_EQ(ip, c.out) << c.in;
  }
}

TEST(Parser, Ipv6Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"0:0:0:0:0:0:0:0", "::"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"FE80::ABCD", "fe80::abcd"},
      {"0001:0002::0003", "1:2::3"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"::192.0.2.1", "::192.0.2.1"},
      {"::1.2.3.4", "::1.2.3.4"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"1:2:3:4:5::1.2.3.4", "1:2:3:4:5:0:102:304"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
      {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
      {"1.2.3.4::", "error"},  // an embedded IPv4 address only ends the address
      {"1.2.3.4:1::", "error"},
      {"1:2:3:4:5:6:7:8:9", "error"},
      {"1:2:3:4:5:6:7", "error"},
      {"1:2:3:4:5:6:7:8::", "error"},  // "::" stands for at least one group
      {"::1:2:3:4:5:6:7:8", "error"},
      {"1::2::3", "error"},
      {"12345::", "error"},  // five hex digits
      {":::", "error"},
      {":1::", "error"},
      {"1:", "error"},
      {"g::", "error"},
      {"1:2:3:4:5:6:7:1.2.3.4", "error"},
      {"::1.2.3", "error"},
      {"[::1]", "error"},
      {"", "error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reparse<Ipv6Addr>(c.in), c.out) << c.in;
    if (std::strcmp(c.out, "error") != 0) EXPECT_EQ(reparse<IpAddr>(c.in), c.out) << c.in;
  }
}

TEST(Parser, SocketAddressTable) {
  const struct {
    const char* in;
    const char* v4;  // as SocketAddrV4
    const char* v6;  // as SocketAddrV6
    const char* any;  // as SocketAddr
  } cases[] = {
      {"1.2.3.4:80", "1.2.3.4:80", "error", "1.2.3.4:80"},
      {"1.2.3.4:0080", "1.2.3.4:80", "error", "1.2.3.4:80"},
      {"1.2.3.4:65535", "1.2.3.4:65535", "error", "1.2.3.4:65535"},
      {"1.2.3.4:65536", "error", "error", "error"},
      {"1.2.3.4:", "error", "error", "error"},
      {"1.2.3.4", "error", "error", "error"},
      {"1.2.3.4:80x", "error", "error", "error"},
      {"[::1]:443", "error", "[::1]:443", "[::1]:443"},
      {"[fe80::1%3]:80", "error", "[fe80::1%3]:80", "[fe80::1%3]:80"},
      {"[fe80::1%0]:80", "error", "[fe80::1]:80", "[fe80::1]:80"},
      {"[fe80::1%4294967295]:1", "error", "[fe80::1%4294967295]:1", "[fe80::1%4294967295]:1"},
      {"[fe80::1%4294967296]:1", "error", "error", "error"},
      {"[::1%]:80", "error", "error", "error"},
      {"[::1]", "error", "error", "error"},
      {"::1:80", "error", "error", "error"},
      {"[1.2.3.4]:80", "error", "error", "error"},
      {"[::ffff:1.2.3.4]:80", "error", "[::ffff:1.2.3.4]:80", "[::ffff:1.2.3.4]:80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reparse<SocketAddrV4>(c.in), c.v4) << c.in;
    EXPECT_EQ(reparse<SocketAddrV6>(c.in), c.v6) << c.in;
    EXPECT_EQ(reparse<SocketAddr>(c.in), c.any) << c.in;
  }
  const SocketAddrV6 scoped = zorv::parse<SocketAddrV6>("[fe80::1%3]:80").value();
  EXPECT_EQ(scoped.scope_id(), 3u);
  EXPECT_EQ(scoped.flowinfo(), 0u);
  EXPECT_EQ(scoped.port(), 80);
}

TEST(Parser, ErrorValue) {
  zorv::Result<IpAddr, AddrParseError> r = zorv::parse<IpAddr>("not an address");
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(show(r.error()), "invalid IP address syntax");
  EXPECT_EQ(debug(r.error()), "AddrParseError(())");
  EXPECT_EQ(std::string(r.error().description()), "invalid IP address syntax");
}

// Every text inet_pton accepts we accept with the same value, and Display of random
// addresses parses back to the same value; a reference the parser never saw.
TEST(Parser, AgreesWithInetPtonAndRoundTrips) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    u16 s[8];
    for (u16& x : s) {
      const unsigned r = unsigned(rng() % 3);
      x = r == 0 ? 0 : u16(rng() >> (rng() % 16));
    }
    const Ipv6Addr a = Ipv6Addr::from_segments(s);
    const std::string text = show(a);
    zorv::Result<Ipv6Addr, AddrParseError> back = zorv::parse<Ipv6Addr>(text.c_str());
    ASSERT_TRUE(back.is_ok()) << text;
    ASSERT_EQ(back.value(), a) << text;
    struct in6_addr raw;
    ASSERT_EQ(::inet_pton(AF_INET6, text.c_str(), &raw), 1) << text;
    ASSERT_EQ(Ipv6Addr::from_in6_addr(raw), a) << text;

    const Ipv4Addr b = Ipv4Addr::from_bits(zorv::u32(rng()));
    const std::string t4 = show(b);
    ASSERT_EQ(zorv::parse<Ipv4Addr>(t4.c_str()).value(), b);
    const SocketAddrV6 sa(a, u16(rng()), 0, zorv::u32(rng() % 3 == 0 ? rng() : 0));
    ASSERT_EQ(zorv::parse<SocketAddrV6>(show(sa).c_str()).value(), sa) << show(sa);
  }
  // Hand-picked shapes in the other direction: accepted by inet_pton means accepted
  // here, with the same value.
  const char* texts[] = {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "::ffff:1.2.3.4", "1:2:3:4:5:6:1.2.3.4",
                         "a:B:c:D::", "::1:2:3:4:5:6:7", "1:2:3:4:5:6:7::", "fe80::1:2"};
  for (const char* t : texts) {
    struct in6_addr raw;
    ASSERT_EQ(::inet_pton(AF_INET6, t, &raw), 1) << t;
    EXPECT_EQ(zorv::parse<Ipv6Addr>(t).value(), Ipv6Addr::from_in6_addr(raw)) << t;
  }
}
