// to_socket_addrs over every kind of value, and host-name lookup (only "localhost"
// and numeric hosts: nothing here leaves the machine).
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::show;
using net_test::text;
using zorv::io::ErrorKind;

namespace {
// The addresses as their texts, or "error: <kind>: <text>".
template <class T>
std::vector<std::string> addrs_of(const T& v) {
  zorv::io::Result<SocketAddrs> r = to_socket_addrs(v);
  if (r.is_err()) return {"error: " + net_test::debug(r.error().kind()) + ": " + text(r.error())};
  std::vector<std::string> out;
  for (const SocketAddr& a : r.value()) out.push_back(show(a));
  return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(ToSocketAddrs, AddressesAndPairs) {
  EXPECT_EQ(addrs_of(SocketAddr(Ipv4Addr::LOCALHOST, 1)), V{"127.0.0.1:1"});
  EXPECT_EQ(addrs_of(SocketAddrV4(Ipv4Addr::LOCALHOST, 2)), V{"127.0.0.1:2"});
  EXPECT_EQ(addrs_of(SocketAddrV6(Ipv6Addr::LOCALHOST, 3, 0, 4)), V{"[::1%4]:3"});
  EXPECT_EQ(addrs_of(std::pair(IpAddr(Ipv4Addr(1, 2, 3, 4)), 5)), V{"1.2.3.4:5"});
  EXPECT_EQ(addrs_of(std::pair(Ipv6Addr::LOCALHOST, zorv::u16(6))), V{"[::1]:6"});
  EXPECT_EQ(addrs_of(std::pair(Ipv4Addr::LOCALHOST, 65536)),
            V{"error: InvalidInput: invalid port value"});
  EXPECT_EQ(addrs_of(std::pair(Ipv4Addr::LOCALHOST, -1)), V{"error: InvalidInput: invalid port value"});
  // (host, port): literal addresses need no lookup; IPv6 without brackets or scope.
  EXPECT_EQ(addrs_of(std::pair("10.0.0.1", 7)), V{"10.0.0.1:7"});
  EXPECT_EQ(addrs_of(std::pair("fe80::1", 8)), V{"[fe80::1]:8"});
  EXPECT_EQ(addrs_of(std::pair(zorv::String::from(zorv::Str("::1")), 9)), V{"[::1]:9"});
  const SocketAddr list[] = {SocketAddr(Ipv4Addr::LOCALHOST, 1), SocketAddr(Ipv6Addr::LOCALHOST, 2)};
  EXPECT_EQ(addrs_of(zorv::Slice<const SocketAddr>(list)), (V{"127.0.0.1:1", "[::1]:2"}));
  zorv::Vec<SocketAddr> vec;
  EXPECT_EQ(addrs_of(vec), V{});
}

TEST(ToSocketAddrs, Text) {
  EXPECT_EQ(addrs_of("127.0.0.1:80"), V{"127.0.0.1:80"});
  EXPECT_EQ(addrs_of(zorv::Str("[::1%2]:80")), V{"[::1%2]:80"});
  EXPECT_EQ(addrs_of(zorv::String::from(zorv::Str("1.2.3.4:0"))), V{"1.2.3.4:0"});
  EXPECT_EQ(addrs_of("localhost"), V{"error: InvalidInput: invalid socket address"});
  EXPECT_EQ(addrs_of("localhost:abc"), V{"error: InvalidInput: invalid port value"});
  EXPECT_EQ(addrs_of("localhost:65536"), V{"error: InvalidInput: invalid port value"});
  EXPECT_EQ(addrs_of("localhost:"), V{"error: InvalidInput: invalid port value"});
  // Not a socket address, split at the last ':': host "::1", port 80, no lookup.
  EXPECT_EQ(addrs_of("::1:80"), V{"[::1]:80"});
  EXPECT_EQ(addrs_of("1.2.3.4:+80"), V{"1.2.3.4:80"});  // the integer parser's rules
}

TEST(ToSocketAddrs, LocalhostResolvesWithThePort) {
  const V got = addrs_of("localhost:80");
  ASSERT_FALSE(got.empty());
  for (const std::string& a : got) EXPECT_TRUE(a == "127.0.0.1:80" || a == "[::1]:80") << a;
  const V pair = addrs_of(std::pair("localhost", 81));
  ASSERT_FALSE(pair.empty());
  for (const std::string& a : pair) EXPECT_TRUE(a.ends_with(":81")) << a;
}

TEST(ToSocketAddrs, BadHosts) {
  // A NUL byte is refused before the resolver runs.
  const V nul = addrs_of(std::pair(zorv::Str("local\0host", 10), 80));
  EXPECT_EQ(nul, V{"error: InvalidInput: data provided contains a nul byte"});
  // An empty host never resolves, and the C library says so without asking a server.
  EXPECT_EQ(addrs_of(":80"),
            V{"error: Other: failed to lookup address information: Name or service not known"});
  EXPECT_EQ(addrs_of(std::pair("", 80)), addrs_of(":80"));
}

TEST(LookupHost, ResolverErrorTexts) {
  using zorv::sys::unix_::net::cvt_gai;
  EXPECT_TRUE(cvt_gai(0).is_ok());
  zorv::io::Result<zorv::Unit> e = cvt_gai(EAI_NONAME);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::Other);
  EXPECT_EQ(text(e.error()), std::string("failed to lookup address information: ") + gai_strerror(EAI_NONAME));
  // EAI_SYSTEM is the OS error in errno.
  errno = ENOMEM;
  zorv::io::Result<zorv::Unit> sys = cvt_gai(EAI_SYSTEM);
  EXPECT_EQ(sys.error().raw_os_error().unwrap_or(0), ENOMEM);
  const zorv::Option<zorv::sys::unix_::net::GlibcVersion> v = zorv::sys::unix_::net::glibc_version();
  ASSERT_TRUE(v.is_some());
  EXPECT_EQ(v->major, 2u);
}

TEST(LookupHost, WalksTheList) {
  zorv::io::Result<LookupHost> r = LookupHost::new_("localhost", 443);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value().port(), 443);
  int n = 0;
  while (zorv::Option<SocketAddr> a = r.value().next()) {
    EXPECT_TRUE(a->ip().is_loopback()) << show(*a);
    EXPECT_EQ(a->port(), 0);  // the caller sets the port
    ++n;
  }
  EXPECT_GT(n, 0);
  EXPECT_TRUE(r.value().next().is_none());
}
