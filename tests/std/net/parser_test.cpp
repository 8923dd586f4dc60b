// Parsing address texts: the accepted and refused forms, round trips through Display,
// and agreement with the C library's inet_pton.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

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
      {"1.2.3.4294967297", "error"},            // wraps to 1 in 32 bits
      {"1.2.3.00000000000000000000255", "1.2.3.255"},
      {"1/2.3.4", "error"},                     // the bytes just outside '0'..'9'
      {"1.2.3.:", "error"},
      {"1.2.3.4.", "error"},
      {".1.2.3.4", "error"},
      {"1.2.3.0x4", "error"},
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
      // Shapes a one-pass reader could get wrong.
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},  // "::" as the eighth group, nothing after
      {"1:2:3:4:5:6::1.2.3.4", "error"},       // no room for two groups after "::"
      {"1:2:3:4:5::1.2.3.4", "1:2:3:4:5:0:102:304"},
      {"::1.2.3.4:5", "error"},                // nothing may follow the IPv4 part
      {"1:2:3:4:5:6:7:8:", "error"},
      {"1::2:", "error"},
      {"::1:", "error"},
      {"::1:2::", "error"},
      {"1:::2", "error"},
      {"::00001", "error"},                    // five digits even when the value is small
      {"::0001", "::1"},
      {"::255.255.255.255", "::255.255.255.255"},
      {"::256.1.1.1", "error"},                // not IPv4, and "256" then stops at '.'
      {"::1234.1.1.1", "error"},
      {"::12345.1.1.1", "error"},
      {"::00001.2.3.4", "::1.2.3.4"},          // IPv4 numbers take any number of digits
      {"::1.2.3.4.5", "error"},
      {"::1.2.3.", "error"},
      {"::a.2.3.4", "error"},
      {"::1a.2.3.4", "error"},
      {"1.2.3.4:1:2:3:4:5:6", "error"},        // IPv4 first, even as the full 8 groups
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
      {"0:0:0:0:0:ffff:1.2.3.4", "::ffff:1.2.3.4"},
      {"::1.2.3.4", "::1.2.3.4"},
      {"1:2:3:4:5:6:7:1.2.3.4", "error"},
      {"1:2:3:4:5:6:7:8.", "error"},
      {"a::b:c", "a::b:c"},
      {"abcd:ABCD:Abcd::", "abcd:abcd:abcd::"},
      {"::G", "error"},
      {"::/", "error"},                        // the bytes around the digit ranges
      {"::@", "error"},
      {"::`", "error"},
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

namespace {
// The address grammar read the slow way, as a reference: every group is first tried as
// an embedded IPv4 address (when decimal digits and a '.' come next), each read
// rewinds when it fails, and "::" splits the groups into a head and a tail read
// separately. Returns the address and the bytes consumed.
struct Reference {
  std::string_view s;
  size_t p = 0;

  bool given(char c) {
    if (p < s.size() && s[p] == c) return ++p, true;
    return false;
  }
  std::optional<uint32_t> number(uint32_t radix, uint32_t max_digits, uint64_t limit) {
    const size_t start = p;
    uint64_t v = 0;
    uint32_t digits = 0;
    while (p < s.size()) {
      const char c = s[p];
      uint32_t d;
      if (c >= '0' && c <= '9') d = uint32_t(c - '0');
      else if (radix == 16 && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
      else if (radix == 16 && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
      else break;
      ++p, ++digits;
      v = v * radix + d;
      if (v > limit || (max_digits != 0 && digits > max_digits)) return p = start, std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    return uint32_t(v);
  }
  std::optional<uint32_t> ipv4() {
    const size_t start = p;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      std::optional<uint32_t> n;
      if (i == 0 || given('.')) n = number(10, 0, 255);
      if (!n) return p = start, std::nullopt;
      bits = bits << 8 | *n;
    }
    return bits;
  }
  bool ipv4_ahead() const {
    size_t q = p;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
    return q != p && q < s.size() && s[q] == '.';
  }
  std::pair<size_t, bool> groups(u16* g, size_t limit) {
    for (size_t i = 0; i < limit; ++i) {
      const size_t start = p;
      if (i + 1 < limit) {
        if ((i == 0 || given(':')) && ipv4_ahead()) {
          if (std::optional<uint32_t> v4 = ipv4()) {
            g[i] = u16(*v4 >> 16), g[i + 1] = u16(*v4);
            return {i + 2, true};
          }
        }
        p = start;
      }
      std::optional<uint32_t> n;
      if (i == 0 || given(':')) n = number(16, 4, 0xffff);
      if (!n) return p = start, std::pair<size_t, bool>{i, false};
      g[i] = u16(*n);
    }
    return {limit, false};
  }
  std::optional<std::array<u16, 8>> ipv6() {
    const size_t start = p;
    std::array<u16, 8> head{};
    const auto [count, v4] = groups(head.data(), 8);
    if (count == 8) return head;
    if (v4 || !given(':') || !given(':')) return p = start, std::nullopt;
    u16 tail[8] = {};
    const size_t t = groups(tail, 8 - (count + 1)).first;
    for (size_t i = 0; i < t; ++i) head[8 - t + i] = tail[i];
    return head;
  }
};

// Address-like texts: random runs of the pieces the grammar is made of, and valid
// addresses with one byte changed, inserted or removed.
std::string address_like(std::mt19937_64& rng) {
  static const char* const PIECES[] = {"0", "1", "9", "a", "F", "f0", "12", "255", "256", "1234", "12345",
                                       "00001", "ffff", "g", ":", ":", "::", ".", ".", "1.2.3.4", "0.0.0.0"};
  static const char BYTES[] = "0123456789abcdefABCDEFgG:.x/@` ";
  std::string t;
  if (rng() % 2 == 0) {
    const size_t pieces = 1 + rng() % 14;
    for (size_t i = 0; i < pieces; ++i) t += PIECES[rng() % std::size(PIECES)];
    return t;
  }
  u16 seg[8];
  for (u16& x : seg) x = rng() % 3 == 0 ? 0 : u16(rng() >> (rng() % 16));
  t = rng() % 4 == 0 ? show(Ipv4Addr::from_bits(zorv::u32(rng()))) : show(Ipv6Addr::from_segments(seg));
  const size_t at = t.empty() ? 0 : rng() % (t.size() + 1);
  const char b = BYTES[rng() % (sizeof BYTES - 1)];
  switch (rng() % 3) {
    case 0: t.insert(t.begin() + long(at), b); break;
    case 1: if (at < t.size()) t[at] = b; break;
    default: if (at < t.size()) t.erase(at, 1); break;
  }
  return t;
}
}  // namespace

// The one-pass readers against the reference reading, on whole texts and inside
// socket addresses (where the address is followed by more text).
TEST(Parser, AgreesWithReferenceReading) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    const std::string t = address_like(rng);
    Reference r6{t};
    std::optional<std::array<u16, 8>> want6 = r6.ipv6();
    if (r6.p != t.size()) want6.reset();
    const std::string got6 = reparse<Ipv6Addr>(t.c_str());
    const std::array<u16, 8> w = want6.value_or(std::array<u16, 8>{});
    ASSERT_EQ(got6, want6 ? show(Ipv6Addr(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7])) : std::string("error"))
        << t;
    ASSERT_EQ(reparse<SocketAddrV6>(("[" + t + "%7]:9").c_str()) != "error", want6.has_value()) << t;

    Reference r4{t};
    std::optional<uint32_t> want4 = r4.ipv4();
    if (r4.p != t.size()) want4.reset();
    ASSERT_EQ(reparse<Ipv4Addr>(t.c_str()), want4 ? show(Ipv4Addr::from_bits(*want4)) : std::string("error")) << t;
    ASSERT_EQ(reparse<SocketAddrV4>((t + ":9").c_str()) != "error", want4.has_value()) << t;
    // IpAddr takes an IPv4 address when one starts the text, and IPv6 only otherwise.
    const bool v4_prefix = Reference{t}.ipv4().has_value();
    ASSERT_EQ(reparse<IpAddr>(t.c_str()) != "error", v4_prefix ? want4.has_value() : want6.has_value()) << t;
  }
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
