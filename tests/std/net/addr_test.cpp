// Socket addresses: kernel layouts, accessors, the family-changing set_ip, ordering and
// the text forms with padding.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::debug;
using net_test::show;

TEST(SocketAddr, KernelLayouts) {
  const SocketAddrV4 a(Ipv4Addr(10, 1, 2, 3), 8080);
  const struct sockaddr_in& in = a.as_sockaddr_in();
  EXPECT_EQ(in.sin_family, AF_INET);
  EXPECT_EQ(in.sin_port, htons(8080));
  EXPECT_EQ(in.sin_addr.s_addr, htonl(0x0a010203));
  const unsigned char zero[8] = {};
  EXPECT_EQ(std::memcmp(in.sin_zero, zero, 8), 0);
  // Family 2, port 2, address 4 and padding 8 bytes make 16.
  EXPECT_EQ(SocketAddr(a).sockaddr_len(), 16u);

  const SocketAddrV6 b(Ipv6Addr::LOCALHOST, 443, 0x12345678, 7);
  const struct sockaddr_in6& in6 = b.as_sockaddr_in6();
  EXPECT_EQ(in6.sin6_family, AF_INET6);
  EXPECT_EQ(in6.sin6_port, htons(443));
  // The four bytes all differ, so a byte swap on a little-endian machine would show up as
  // 0x78563412.
  EXPECT_EQ(in6.sin6_flowinfo, 0x12345678u);  // stored unchanged
  EXPECT_EQ(in6.sin6_scope_id, 7u);
  EXPECT_EQ(in6.sin6_addr.s6_addr[15], 1);
  const SocketAddr sb(b);
  // Family 2, port 2, flowinfo 4, address 16 and scope 4 bytes make 28.
  EXPECT_EQ(sb.sockaddr_len(), 28u);
  EXPECT_EQ(std::memcmp(sb.as_sockaddr(), &in6, sizeof in6), 0);
}

TEST(SocketAddr, AccessorsAndSetIp) {
  SocketAddr a(IpAddr(Ipv4Addr::LOCALHOST), 1);
  EXPECT_TRUE(a.is_ipv4());
  a.set_port(65535);
  EXPECT_EQ(a.port(), 65535);
  a.set_ip(IpAddr(Ipv4Addr(1, 2, 3, 4)));
  EXPECT_EQ(show(a), "1.2.3.4:65535");

  SocketAddr b(SocketAddrV6(Ipv6Addr(0xfe80, 0, 0, 0, 0, 0, 0, 1), 80, 9, 3));
  b.set_ip(IpAddr(Ipv6Addr::LOCALHOST));  // same family: in place, scope kept
  EXPECT_EQ(show(b), "[::1%3]:80");
  EXPECT_EQ(b.v6().flowinfo(), 9u);
  b.set_ip(IpAddr(Ipv4Addr(5, 6, 7, 8)));  // other family: a new V4 with the port
  EXPECT_TRUE(b.is_ipv4());
  EXPECT_EQ(show(b), "5.6.7.8:80");
  // The V4 form in between has no room for flowinfo or scope, so the way back starts from the
  // address and port alone.
  b.set_ip(IpAddr(Ipv6Addr::LOCALHOST));
  EXPECT_EQ(b.v6().scope_id(), 0u);  // flowinfo and scope are gone
  EXPECT_EQ(b.v6().flowinfo(), 0u);

  SocketAddrV6 c(Ipv6Addr::UNSPECIFIED, 0, 0, 0);
  c.set_flowinfo(5);
  c.set_scope_id(6);
  c.set_port(7);
  // On the V6 type itself a new address replaces nothing else, so the three values set before it
  // must survive.
  c.set_ip(Ipv6Addr::LOCALHOST);
  EXPECT_EQ(c.flowinfo(), 5u);
  EXPECT_EQ(c.scope_id(), 6u);
  EXPECT_EQ(show(c), "[::1%6]:7");
}

TEST(SocketAddr, EqualityAndOrdering) {
  // The lower address has the higher port, so the comparison would come out the other way if the
  // port were looked at first.
  const SocketAddrV4 a(Ipv4Addr(1, 0, 0, 1), 9), b(Ipv4Addr(1, 0, 0, 2), 1);
  EXPECT_LT(a, b);  // address first, then port
  EXPECT_LT(SocketAddrV4(Ipv4Addr(1, 0, 0, 1), 1), a);

  const SocketAddrV6 x(Ipv6Addr::LOCALHOST, 80, 1, 0), y(Ipv6Addr::LOCALHOST, 80, 2, 0);
  EXPECT_NE(x, y);  // flowinfo takes part in equality ...
  // Neither address is less than the other although they are unequal, so a std::set ordered by <
  // would keep only one of the two.
  EXPECT_FALSE(x < y);  // ... but not in the order
  EXPECT_FALSE(x > y);
  EXPECT_NE(SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 1), SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 2));

  // The highest V4 address with the highest port still sorts before a V6 one, so the family
  // decides first.
  EXPECT_LT(SocketAddr(SocketAddrV4(Ipv4Addr::BROADCAST, 65535)), SocketAddr(x));
  EXPECT_EQ(SocketAddr(Ipv4Addr::LOCALHOST, 5), SocketAddr(SocketAddrV4(Ipv4Addr::LOCALHOST, 5)));
  // Both are all zero bits with the same port, so only the family tells them apart.
  EXPECT_NE(SocketAddr(Ipv4Addr::UNSPECIFIED, 0), SocketAddr(Ipv6Addr::UNSPECIFIED, 0));
}

TEST(SocketAddr, TextForms) {
  EXPECT_EQ(show(SocketAddrV4(Ipv4Addr(192, 0, 2, 1), 0)), "192.0.2.1:0");
  EXPECT_EQ(show(SocketAddrV6(Ipv6Addr(0xfe80, 0, 0, 0, 0, 0, 0, 1), 80, 77, 3)), "[fe80::1%3]:80");
  EXPECT_EQ(show(SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 77, 0)), "[::1]:80");  // flowinfo never shown
  EXPECT_EQ(debug(SocketAddr(Ipv4Addr::LOCALHOST, 22)), "127.0.0.1:22");
  // The longest texts fit the fixed buffers.
  const SocketAddrV6 longest(Ipv6Addr(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), 65535, 0,
                             4294967295u);
  EXPECT_EQ(show(longest), "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535");
  // One bracket, 39 characters of address, the percent sign, 10 scope digits, bracket and colon,
  // and 5 port digits make 58.
  EXPECT_EQ(show(longest).size(), SocketAddrV6::MAX_TEXT);
  // Fifteen characters of address, a colon and five port digits make 21.
  EXPECT_EQ(show(SocketAddrV4(Ipv4Addr::BROADCAST, 65535)).size(), SocketAddrV4::MAX_TEXT);
  // Width, alignment and precision apply to the whole text.
  EXPECT_EQ(show(zorv::format("{:>16}", SocketAddrV4(Ipv4Addr(1, 2, 3, 4), 80))), "      1.2.3.4:80");
  // Precision counts characters of the finished text, so "[::1]:80" is cut in the middle, before
  // the closing bracket.
  EXPECT_EQ(show(zorv::format("{:.4}", SocketAddr(Ipv6Addr::LOCALHOST, 80))), "[::1");
  // The text is 58 characters long, so a width of 62 adds four dashes after it; the bar marks
  // where the padding ends.
  EXPECT_EQ(show(zorv::format("{:-<62}|", longest)),
            "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535----|");
}
