// net::Ipv4Addr, Ipv6Addr and IpAddr: layout, conversions, predicates, ordering and
// the canonical text forms.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <random>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::debug;
using net_test::show;
using zorv::u16;
using zorv::u32;
using zorv::u8;

// Follows one address through its kernel struct, 32-bit number, octets and text, so a byte-order
// slip in one of them shows up against the others.
TEST(Ipv4Addr, LayoutAndConversions) {
  const Ipv4Addr a(192, 168, 1, 2);
  struct in_addr raw = a.as_in_addr();
  char buf[INET_ADDRSTRLEN];
  ASSERT_NE(::inet_ntop(AF_INET, &raw, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "192.168.1.2");  // stored in network order, as the kernel wants it
  // The first octet is the most significant byte of the number: 192 is 0xc0, 168 is 0xa8, then 01
  // and 02. This holds whatever the byte order of the machine, unlike the stored bytes checked
  // above.
  EXPECT_EQ(a.to_bits(), 0xc0a80102u);
  EXPECT_EQ(Ipv4Addr::from_bits(0xc0a80102u), a);
  const u8 o[4] = {192, 168, 1, 2};
  EXPECT_EQ(Ipv4Addr::from_octets(o), a);
  EXPECT_EQ(a.octets()[0], 192);
  EXPECT_EQ(a.octets()[3], 2);
  EXPECT_EQ(show(Ipv4Addr::LOCALHOST), "127.0.0.1");
  EXPECT_EQ(show(Ipv4Addr::UNSPECIFIED), "0.0.0.0");
  EXPECT_EQ(show(Ipv4Addr::BROADCAST), "255.255.255.255");
  // Both conversions put the four octets into the last two segments. The compatible form leaves
  // the other six at zero, while the mapped form sets the sixth to 0xffff.
  EXPECT_EQ(show(a.to_ipv6_compatible()), "::192.168.1.2");
  EXPECT_EQ(show(a.to_ipv6_mapped()), "::ffff:192.168.1.2");
  // Ordered by the host-order value, not by the stored bytes.
  EXPECT_LT(Ipv4Addr(1, 0, 0, 0), Ipv4Addr(2, 0, 0, 0));
  // This pair catches a comparison of the raw storage. On a little-endian machine the stored bytes
  // would load as 0x0000ff01 and 0x00000002, which reverses the order, whereas the pair above
  // would still pass.
  EXPECT_LT(Ipv4Addr(1, 255, 0, 0), Ipv4Addr(2, 0, 0, 0));
}

TEST(Ipv4Addr, Predicates) {
  // One row of the table: an address and the answer expected from each predicate. The flags are
  // positional, and a row with too few of them still compiles with the last ones false, so a new
  // column needs a value in every row.
  struct Case {
    Ipv4Addr a;
    bool unspec, loopback, priv, link, shared, ietf, bench, reserved, multicast, broadcast, doc, global;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{0, 1, 2, 3}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{127, 1, 2, 3}, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{10, 9, 8, 7}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{172, 16, 0, 1}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{172, 31, 255, 1}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{172, 32, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {{192, 168, 0, 1}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{169, 254, 45, 1}, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {{100, 64, 0, 1}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {{100, 127, 255, 1}, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {{100, 128, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {{192, 0, 0, 8}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {{192, 0, 0, 9}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
      {{192, 0, 0, 10}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
      {{198, 18, 0, 1}, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {{198, 19, 255, 1}, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {{198, 20, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {{240, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {{255, 255, 255, 254}, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {{224, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
      {{239, 255, 255, 255}, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1},
      {{255, 255, 255, 255}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {{192, 0, 2, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
      {{198, 51, 100, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
      {{203, 0, 113, 1}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
      {{8, 8, 8, 8}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all rows, so the trace is what tells which address failed.
    SCOPED_TRACE(show(c.a));
    EXPECT_EQ(c.a.is_unspecified(), c.unspec);
    EXPECT_EQ(c.a.is_loopback(), c.loopback);
    EXPECT_EQ(c.a.is_private(), c.priv);
    EXPECT_EQ(c.a.is_link_local(), c.link);
    EXPECT_EQ(c.a.is_shared(), c.shared);
    EXPECT_EQ(c.a.is_ietf_protocol_assignment(), c.ietf);
    EXPECT_EQ(c.a.is_benchmarking(), c.bench);
    EXPECT_EQ(c.a.is_reserved(), c.reserved);
    EXPECT_EQ(c.a.is_multicast(), c.multicast);
    EXPECT_EQ(c.a.is_broadcast(), c.broadcast);
    EXPECT_EQ(c.a.is_documentation(), c.doc);
    EXPECT_EQ(c.a.is_global(), c.global);
    // The wrapper has to give the same answer as the address it holds.
    EXPECT_EQ(IpAddr(c.a).is_global(), c.global);
  }
}

TEST(Ipv6Addr, SegmentsOctetsAndBits) {
  // The zero segments 2 to 4 give the text form a run to shorten, and no two of the other segments
  // are equal, so a swap would be noticed.
  const Ipv6Addr a(0x2001, 0xdb8, 0, 0, 0, 0xff00, 0x42, 0x8329);
  EXPECT_EQ(a.segments()[1], 0xdb8);
  // Each segment is laid out high byte first: 0x2001 starts the octets with 0x20, and 0x8329 ends
  // them with 0x29.
  EXPECT_EQ(a.octets()[0], 0x20);
  EXPECT_EQ(a.octets()[15], 0x29);
  EXPECT_EQ(Ipv6Addr::from_bits(a.to_bits()), a);
  // The lowest bit of the number belongs to the last segment, so 1 is ::1.
  EXPECT_EQ(Ipv6Addr::from_bits(1), Ipv6Addr::LOCALHOST);
  const u16 segs[8] = {0x2001, 0xdb8, 0, 0, 0, 0xff00, 0x42, 0x8329};
  EXPECT_EQ(Ipv6Addr::from_segments(segs), a);
  struct in6_addr raw = a.as_in6_addr();
  char buf[INET6_ADDRSTRLEN];
  ASSERT_NE(::inet_ntop(AF_INET6, &raw, buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "2001:db8::ff00:42:8329");
  EXPECT_EQ(Ipv6Addr::from_in6_addr(raw), a);
  EXPECT_LT(Ipv6Addr(1, 0, 0, 0, 0, 0, 0, 0), Ipv6Addr(1, 1, 0, 0, 0, 0, 0, 0));
  // The first segment outweighs everything after it. As in the IPv4 case, comparing stored bytes
  // as a little-endian number would give the opposite result: the first four bytes load as
  // 0xffff0000 against 0x00000100.
  EXPECT_LT(Ipv6Addr(0, 0xffff, 0, 0, 0, 0, 0, 0), Ipv6Addr(1, 0, 0, 0, 0, 0, 0, 0));
}

TEST(Ipv6Addr, PredicatesAndScope) {
  struct Case {
    Ipv6Addr a;
    // Flags in the order of the checks below. `lls` is the strict link-local test and `ll` the
    // wide one, `sl` is site-local, and `ug` is the unicast-only version of `global`.
    bool unspec, loopback, multicast, ula, lls, ll, sl, doc, ug, global;
  };
  // The link-local rows separate the two tests: fe80::1 passes both, fe80:0:0:1::1 fails the
  // strict one because its fourth segment is not zero, and febf::1 is still inside the wide range,
  // which ends before fec0. Of the multicast rows only ff0e::1 is global, and its `ug` flag stays
  // 0 because it is not unicast.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{0, 0, 0, 0, 0, 0, 0, 1}, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {{0xff0e, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
      {{0xff02, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {{0xfc00, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {{0xfdff, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {{0xfe80, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
      {{0xfe80, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {{0xfebf, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {{0xfec0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1},
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {{0x2001, 0x4860, 0, 0, 0, 0, 0, 0x8888}, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.a));
    EXPECT_EQ(c.a.is_unspecified(), c.unspec);
    EXPECT_EQ(c.a.is_loopback(), c.loopback);
    EXPECT_EQ(c.a.is_multicast(), c.multicast);
    EXPECT_EQ(c.a.is_unique_local(), c.ula);
    EXPECT_EQ(c.a.is_unicast_link_local_strict(), c.lls);
    EXPECT_EQ(c.a.is_unicast_link_local(), c.ll);
    EXPECT_EQ(c.a.is_unicast_site_local(), c.sl);
    EXPECT_EQ(c.a.is_documentation(), c.doc);
    EXPECT_EQ(c.a.is_unicast_global(), c.ug);
    EXPECT_EQ(c.a.is_global(), c.global);
  }

  // The scope is in the low four bits of the first segment. 0xff00, 0xff06 and 0xff0f carry values
  // without a named scope, and 0xfe0e has the same low bits as the global one but is not a
  // multicast address, so the prefix must be tested too.
  const struct {
    u16 s0;
    const char* scope;  // Debug of the scope, or "none"
  } scopes[] = {{0xff01, "InterfaceLocal"}, {0xff02, "LinkLocal"},   {0xff03, "RealmLocal"},
                {0xff04, "AdminLocal"},     {0xff05, "SiteLocal"},   {0xff08, "OrganizationLocal"},
                {0xff0e, "Global"},         {0xff00, "none"},        {0xff06, "none"},
                {0xff0f, "none"},           {0xfe0e, "none"}};
  for (const auto& c : scopes) {
    const zorv::Option<Ipv6MulticastScope> s = Ipv6Addr(c.s0, 0, 0, 0, 0, 0, 0, 1).multicast_scope();
    // The option is dereferenced only when it holds a scope. The segment is printed in hex to
    // match the table.
    EXPECT_EQ(s.is_some() ? debug(*s) : "none", c.scope) << std::hex << c.s0;
  }
}

TEST(Ipv6Addr, ToIpv4) {
  // 0xc000 gives the octets 192 and 0, 0x0201 gives 2 and 1. to_ipv4 takes the mapped form here
  // and the compatible form on the next line.
  EXPECT_EQ(show(*Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201).to_ipv4()), "192.0.2.1");
  EXPECT_EQ(show(*Ipv6Addr(0, 0, 0, 0, 0, 0, 0xc000, 0x0201).to_ipv4()), "192.0.2.1");
  // ::1 and :: have six leading zero segments, so they convert like other compatible addresses and
  // get no special treatment.
  EXPECT_EQ(show(*Ipv6Addr::LOCALHOST.to_ipv4()), "0.0.0.1");
  EXPECT_EQ(show(*Ipv6Addr::UNSPECIFIED.to_ipv4()), "0.0.0.0");
  // Refused because a segment before the 0xffff marker is set. The next line has clean leading
  // segments, but 0xfffe is neither of the two accepted markers.
  EXPECT_TRUE(Ipv6Addr(0, 0, 0, 0, 1, 0xffff, 1, 1).to_ipv4().is_none());
  EXPECT_TRUE(Ipv6Addr(0, 0, 0, 0, 0, 0xfffe, 1, 1).to_ipv4().is_none());
  // to_ipv4_mapped is the narrower conversion: the compatible form that to_ipv4 accepted above
  // yields nothing.
  EXPECT_TRUE(Ipv6Addr(0, 0, 0, 0, 0, 0, 0xc000, 0x0201).to_ipv4_mapped().is_none());
  EXPECT_EQ(show(*Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201).to_ipv4_mapped()), "192.0.2.1");
}

TEST(Ipv6Addr, DisplayTable) {
  // The rows pin down the shortening rules. The longest run of zero segments becomes "::", a lone
  // zero between other groups stays "0", and six leading zero segments lead to a dotted tail, so
  // 0xabcd prints as 0.0.171.205. :: and ::1 are exceptions to the dotted tail.
  const struct {
    Ipv6Addr a;
    const char* text;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}, "::ffff:192.0.2.1"},
      {{0, 0, 0, 0, 0, 0, 0xc000, 0x0201}, "::192.0.2.1"},
      {{0, 0, 0, 0, 0, 0, 0, 2}, "::0.0.0.2"},
      {{1, 0, 0, 1, 0, 0, 0, 1}, "1:0:0:1::1"},
      {{1, 0, 0, 1, 0, 0, 1, 1}, "1::1:0:0:1:1"},  // leftmost of equal runs
      {{1, 0, 2, 0, 3, 0, 4, 0}, "1:0:2:0:3:0:4:0"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "1:2:3:4:5:6:7:8"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0, 0, 0, 0, 0, 0, 0, 0xabcd}, "::0.0.171.205"},
      {{0, 0, 0, 0, 0, 1, 0, 0}, "::1:0:0"},
      {{0xfe80, 0, 0, 0, 0x0202, 0xb3ff, 0xfe1e, 0x8329}, "fe80::202:b3ff:fe1e:8329"},
      {{0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff},
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {{0, 1, 0, 0, 0, 0, 0, 0}, "0:1::"},
      {{0, 0, 0, 0, 1, 0, 0, 0}, "::1:0:0:0"},
      {{0, 0, 0, 1, 0, 0, 0, 0}, "0:0:0:1::"},  // strictly longer wins only
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.a), c.text);
}

// Display agrees with the C library's inet_ntop wherever the two forms are defined the
// same way (the C library writes IPv4-compatible addresses differently).
TEST(Ipv6Addr, DisplayAgreesWithInetNtopOnRandomAddresses) {
  // The fixed seed makes each run test the same addresses, so a failure can be repeated.
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    u16 s[8];
    for (u16& x : s) {
      const unsigned r = unsigned(rng() % 4);
      // A quarter of the segments are zero and another quarter are below 16. Uniform values would
      // hardly ever produce the zero runs and short groups where the text form is hard to get
      // right.
      x = r == 0 ? 0 : r == 1 ? u16(rng() % 16) : u16(rng());
    }
    const Ipv6Addr a = Ipv6Addr::from_segments(s);
    // to_ipv4 also matches mapped addresses, so those are skipped along with the compatible ones;
    // the table above covers both.
    if (a.to_ipv4().is_some()) continue;
    struct in6_addr raw = a.as_in6_addr();
    char buf[INET6_ADDRSTRLEN];
    ASSERT_NE(::inet_ntop(AF_INET6, &raw, buf, sizeof buf), nullptr);
    ASSERT_EQ(show(a), buf);
  }
}

TEST(IpAddr, PaddingAppliesToTheWholeText) {
  // The text is 9 characters long, so a width of 20 puts 11 spaces in front of the whole address,
  // not in front of its numbers.
  EXPECT_EQ(show(zorv::format("{:>20}", Ipv4Addr::LOCALHOST)), "           127.0.0.1");
  EXPECT_EQ(show(zorv::format("{:.5}", Ipv4Addr(192, 168, 0, 1))), "192.1");
  // Six fill characters are left over from the width of 9 and are split evenly.
  EXPECT_EQ(show(zorv::format("{:*^9}", Ipv6Addr::LOCALHOST)), "***::1***");
  EXPECT_EQ(show(zorv::format("{:<6}|", IpAddr(Ipv6Addr::UNSPECIFIED))), "::    |");
  // Integer flags do not leak into the segments.
  EXPECT_EQ(show(zorv::format("{:#}", Ipv6Addr(0xab, 0, 0, 0, 0, 0, 0, 1))), "ab::1");
  // Debug prints the bare address, without the name of the family or quotes.
  EXPECT_EQ(debug(IpAddr(Ipv4Addr(1, 2, 3, 4))), "1.2.3.4");
}

// Family decides both equality and order before the value is looked at, also when an IpAddr is
// compared directly with a bare address.
TEST(IpAddr, FamiliesAndOrdering) {
  const IpAddr v4(Ipv4Addr(10, 0, 0, 1));
  const IpAddr v6(Ipv6Addr::LOCALHOST);
  EXPECT_TRUE(v4.is_ipv4());
  EXPECT_TRUE(v6.is_ipv6());
  EXPECT_TRUE(v4.as_v6().is_none());
  EXPECT_LT(IpAddr(Ipv4Addr::BROADCAST), IpAddr(Ipv6Addr::UNSPECIFIED));  // every V4 before every V6
  EXPECT_TRUE(v4 == Ipv4Addr(10, 0, 0, 1));
  EXPECT_FALSE(v6 == Ipv4Addr(0, 0, 0, 1));
  // As plain numbers 1 would be less than 0xffffffff; the family makes the V6 address the greater
  // one.
  EXPECT_GT(v6, Ipv4Addr::BROADCAST);
  EXPECT_LT(v4, Ipv6Addr::UNSPECIFIED);
  EXPECT_TRUE(v6 == Ipv6Addr::LOCALHOST);
  const u8 o4[4] = {1, 2, 3, 4};
  EXPECT_EQ(show(IpAddr::from_octets(o4)), "1.2.3.4");
  EXPECT_TRUE(v6.is_loopback());
  EXPECT_TRUE(IpAddr(Ipv6Addr(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1)).is_documentation());
  EXPECT_TRUE(IpAddr(Ipv4Addr(224, 0, 0, 1)).is_multicast());
}
