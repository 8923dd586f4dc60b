// IP addresses: `Ipv4Addr`, `Ipv6Addr` and the either-family `IpAddr`, with their
// classification predicates and canonical text forms.
//
//   net::Ipv4Addr a(192, 168, 0, 1);
//   a.is_private();                                  // true
//   net::Ipv6Addr b(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
//   zorv::format("{}", b);                           // "2001:db8::1"
//   zorv::format("{:>12}", net::Ipv4Addr::LOCALHOST);  // "   127.0.0.1"
//   zorv::parse<net::IpAddr>("::1");                 // Ok, see zorv/std/net/parser.hpp
//
// The values are stored exactly as the kernel stores them: an `Ipv4Addr` is a C
// `in_addr` (one 32-bit word in network byte order), an `Ipv6Addr` a C `in6_addr`
// (16 bytes in network order). All are plain copyable values; nothing allocates.
//
// Text forms (Display; Debug is the same): IPv4 "a.b.c.d" in decimal; IPv6 in lower-case
// hexadecimal with the longest run of zero segments (the leftmost of equally long runs,
// at least two segments) written "::", and the IPv4-compatible and IPv4-mapped
// addresses as "::a.b.c.d" and "::ffff:a.b.c.d". Width, fill, alignment and precision
// apply to the whole text.
#pragma once

#include <netinet/in.h>

#include <compare>
#include <cstring>

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/option.hpp"

namespace zorv::net {

class Ipv6Addr;

// The scope of an IPv6 multicast address (the low four bits of its first segment).
// Debug: the enumerator's name.
enum class Ipv6MulticastScope : u8 {
  InterfaceLocal,
  LinkLocal,
  RealmLocal,
  AdminLocal,
  SiteLocal,
  OrganizationLocal,
  Global,
};

// An IPv4 address, laid out as the C `in_addr`.
class ZORV_API Ipv4Addr {
 public:
  // 127.0.0.1, 0.0.0.0 and 255.255.255.255.
  static const Ipv4Addr LOCALHOST;
  static const Ipv4Addr UNSPECIFIED;
  static const Ipv4Addr BROADCAST;

  // 0.0.0.0.
  constexpr Ipv4Addr() : s_addr_(0) {}
  // a.b.c.d.
  constexpr Ipv4Addr(u8 a, u8 b, u8 c, u8 d)
      : s_addr_(to_be((u32(a) << 24) | (u32(b) << 16) | (u32(c) << 8) | u32(d))) {}
  // From the 32-bit value whose most significant byte is the first octet.
  static constexpr Ipv4Addr from_bits(u32 v) { return Ipv4Addr(to_be(v), Raw{}); }
  static constexpr Ipv4Addr from_octets(const u8 (&o)[4]) { return Ipv4Addr(o[0], o[1], o[2], o[3]); }
  // From the C structure, unchanged.
  static constexpr Ipv4Addr from_in_addr(struct in_addr a) { return Ipv4Addr(a.s_addr, Raw{}); }

  struct Octets {
    u8 bytes[4];
    constexpr u8 operator[](usize i) const { return bytes[i]; }
    friend constexpr bool operator==(const Octets&, const Octets&) = default;
  };
  // [a, b, c, d].
  constexpr Octets octets() const {
    const u32 v = to_bits();
    return {{u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}};
  }
  // The 32-bit value, first octet most significant.
  constexpr u32 to_bits() const { return to_be(s_addr_); }
  constexpr struct in_addr as_in_addr() const { return in_addr{s_addr_}; }

  constexpr bool is_unspecified() const { return s_addr_ == 0; }
  constexpr bool is_loopback() const { return octets()[0] == 127; }
  constexpr bool is_private() const {
    const Octets o = octets();
    return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
  }
  constexpr bool is_link_local() const { return octets()[0] == 169 && octets()[1] == 254; }
  // 100.64.0.0/10.
  constexpr bool is_shared() const { return octets()[0] == 100 && (octets()[1] & 0xc0) == 64; }
  // 192.0.0.0/24.
  constexpr bool is_ietf_protocol_assignment() const {
    return octets()[0] == 192 && octets()[1] == 0 && octets()[2] == 0;
  }
  // 198.18.0.0/15.
  constexpr bool is_benchmarking() const { return octets()[0] == 198 && (octets()[1] & 0xfe) == 18; }
  // 240.0.0.0/4 except the broadcast address.
  constexpr bool is_reserved() const { return octets()[0] >= 240 && !is_broadcast(); }
  constexpr bool is_multicast() const { return octets()[0] >= 224 && octets()[0] <= 239; }
  constexpr bool is_broadcast() const { return s_addr_ == 0xffffffffu; }
  // 192.0.2.0/24, 198.51.100.0/24 and 203.0.113.0/24.
  constexpr bool is_documentation() const {
    const Octets o = octets();
    return (o[0] == 192 && o[1] == 0 && o[2] == 2) || (o[0] == 198 && o[1] == 51 && o[2] == 100) ||
           (o[0] == 203 && o[1] == 0 && o[2] == 113);
  }
  // Globally routable: 192.0.0.9 and 192.0.0.10, or none of the special ranges above
  // and a first octet other than 0.
  constexpr bool is_global() const {
    const u32 v = to_bits();
    if (v == 0xc0000009u || v == 0xc000000au) return true;
    return !is_private() && !is_loopback() && !is_link_local() && !is_broadcast() && !is_documentation() &&
           !is_shared() && !is_ietf_protocol_assignment() && !is_reserved() && !is_benchmarking() &&
           octets()[0] != 0;
  }

  // ::a.b.c.d and ::ffff:a.b.c.d.
  constexpr Ipv6Addr to_ipv6_compatible() const;
  constexpr Ipv6Addr to_ipv6_mapped() const;

  friend constexpr bool operator==(Ipv4Addr a, Ipv4Addr b) { return a.s_addr_ == b.s_addr_; }
  // By the 32-bit value in host order.
  friend constexpr std::strong_ordering operator<=>(Ipv4Addr a, Ipv4Addr b) { return a.to_bits() <=> b.to_bits(); }

  // "a.b.c.d"; padded as a whole.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

  // The longest text: "255.255.255.255".
  static constexpr usize MAX_TEXT = 15;
  // Writes the text at `out` (room for MAX_TEXT bytes) and returns its length.
  usize write_text(char* out) const;

 private:
  struct Raw {};
  constexpr Ipv4Addr(u32 network_order, Raw) : s_addr_(network_order) {}
  static constexpr u32 to_be(u32 v) { return __builtin_bswap32(v); }
  u32 s_addr_;  // network byte order, as in_addr
};

// An IPv6 address, laid out as the C `in6_addr`.
class ZORV_API Ipv6Addr {
 public:
  // ::1 and ::.
  static const Ipv6Addr LOCALHOST;
  static const Ipv6Addr UNSPECIFIED;

  // ::.
  constexpr Ipv6Addr() : bytes_{} {}
  // From eight 16-bit segments, the first the most significant.
  constexpr Ipv6Addr(u16 s0, u16 s1, u16 s2, u16 s3, u16 s4, u16 s5, u16 s6, u16 s7) : bytes_{} {
    const u16 s[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    for (usize i = 0; i < 8; ++i) {
      bytes_[2 * i] = u8(s[i] >> 8);
      bytes_[2 * i + 1] = u8(s[i]);
    }
  }
  static constexpr Ipv6Addr from_segments(const u16 (&s)[8]) { return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]}; }
  static constexpr Ipv6Addr from_octets(const u8 (&o)[16]) {
    Ipv6Addr a;
    for (usize i = 0; i < 16; ++i) a.bytes_[i] = o[i];
    return a;
  }
  // From the 128-bit value, big-endian.
  static constexpr Ipv6Addr from_bits(u128 v) {
    Ipv6Addr a;
    for (usize i = 0; i < 16; ++i) a.bytes_[i] = u8(v >> (8 * (15 - i)));
    return a;
  }
  static Ipv6Addr from_in6_addr(const struct in6_addr& a) {
    Ipv6Addr r;
    std::memcpy(r.bytes_, &a, 16);
    return r;
  }

  struct Segments {
    u16 s[8];
    constexpr u16 operator[](usize i) const { return s[i]; }
    friend constexpr bool operator==(const Segments&, const Segments&) = default;
  };
  struct Octets {
    u8 bytes[16];
    constexpr u8 operator[](usize i) const { return bytes[i]; }
    friend constexpr bool operator==(const Octets&, const Octets&) = default;
  };
  constexpr u16 segment(usize i) const { return u16((u16(bytes_[2 * i]) << 8) | bytes_[2 * i + 1]); }
  constexpr Segments segments() const {
    Segments r{};
    for (usize i = 0; i < 8; ++i) r.s[i] = segment(i);
    return r;
  }
  constexpr Octets octets() const {
    Octets r{};
    for (usize i = 0; i < 16; ++i) r.bytes[i] = bytes_[i];
    return r;
  }
  constexpr u128 to_bits() const {
    u128 v = 0;
    for (usize i = 0; i < 16; ++i) v = (v << 8) | bytes_[i];
    return v;
  }
  const u8* data() const { return bytes_; }
  struct in6_addr as_in6_addr() const {
    struct in6_addr a;
    std::memcpy(&a, bytes_, 16);
    return a;
  }

  constexpr bool is_unspecified() const { return to_bits() == 0; }
  constexpr bool is_loopback() const { return to_bits() == 1; }
  constexpr bool is_multicast() const { return (segment(0) & 0xff00) == 0xff00; }
  // fc00::/7.
  constexpr bool is_unique_local() const { return (segment(0) & 0xfe00) == 0xfc00; }
  // fe80::/64.
  constexpr bool is_unicast_link_local_strict() const {
    return segment(0) == 0xfe80 && segment(1) == 0 && segment(2) == 0 && segment(3) == 0;
  }
  // fe80::/10.
  constexpr bool is_unicast_link_local() const { return (segment(0) & 0xffc0) == 0xfe80; }
  // fec0::/10.
  constexpr bool is_unicast_site_local() const { return (segment(0) & 0xffc0) == 0xfec0; }
  // 2001:db8::/32.
  constexpr bool is_documentation() const { return segment(0) == 0x2001 && segment(1) == 0xdb8; }
  constexpr bool is_unicast_global() const {
    return !is_multicast() && !is_loopback() && !is_unicast_link_local() && !is_unique_local() && !is_unspecified() &&
           !is_documentation();
  }
  // Multicast of global scope, or a globally routable unicast address.
  constexpr bool is_global() const {
    if (is_multicast()) {
      Option<Ipv6MulticastScope> s = multicast_scope();
      return s.is_some() && *s == Ipv6MulticastScope::Global;
    }
    return is_unicast_global();
  }
  // The scope of a multicast address; none for other addresses and unassigned scopes.
  constexpr Option<Ipv6MulticastScope> multicast_scope() const {
    if (!is_multicast()) return None;
    switch (segment(0) & 0xf) {
      case 1: return Some(Ipv6MulticastScope::InterfaceLocal);
      case 2: return Some(Ipv6MulticastScope::LinkLocal);
      case 3: return Some(Ipv6MulticastScope::RealmLocal);
      case 4: return Some(Ipv6MulticastScope::AdminLocal);
      case 5: return Some(Ipv6MulticastScope::SiteLocal);
      case 8: return Some(Ipv6MulticastScope::OrganizationLocal);
      case 14: return Some(Ipv6MulticastScope::Global);
      default: return None;
    }
  }
  // The IPv4 address of an IPv4-compatible (::a.b.c.d, including :: and ::1) or
  // IPv4-mapped (::ffff:a.b.c.d) address; none otherwise.
  constexpr Option<Ipv4Addr> to_ipv4() const {
    for (usize i = 0; i < 10; ++i)
      if (bytes_[i] != 0) return None;
    const u16 s5 = segment(5);
    if (s5 != 0 && s5 != 0xffff) return None;
    return Some(Ipv4Addr(bytes_[12], bytes_[13], bytes_[14], bytes_[15]));
  }
  // The IPv4 address of an IPv4-mapped address only.
  constexpr Option<Ipv4Addr> to_ipv4_mapped() const {
    if (segment(5) != 0xffff) return None;
    return to_ipv4();
  }

  friend constexpr bool operator==(const Ipv6Addr& a, const Ipv6Addr& b) { return a.octets() == b.octets(); }
  // Lexicographically by segments (which is by bytes, network order).
  friend constexpr std::strong_ordering operator<=>(const Ipv6Addr& a, const Ipv6Addr& b) {
    for (usize i = 0; i < 16; ++i)
      if (a.bytes_[i] != b.bytes_[i]) return a.bytes_[i] <=> b.bytes_[i];
    return std::strong_ordering::equal;
  }

  // The canonical text (see the top of this file); padded as a whole.
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

  // The longest text: eight four-digit segments and seven colons.
  static constexpr usize MAX_TEXT = 39;
  // Writes the text at `out` (room for MAX_TEXT bytes) and returns its length.
  usize write_text(char* out) const;

 private:
  alignas(4) u8 bytes_[16];
};

static_assert(sizeof(Ipv4Addr) == sizeof(struct in_addr));
static_assert(sizeof(Ipv6Addr) == sizeof(struct in6_addr) && alignof(Ipv6Addr) == alignof(struct in6_addr));

inline constexpr Ipv4Addr Ipv4Addr::LOCALHOST{127, 0, 0, 1};
inline constexpr Ipv4Addr Ipv4Addr::UNSPECIFIED{0, 0, 0, 0};
inline constexpr Ipv4Addr Ipv4Addr::BROADCAST{255, 255, 255, 255};
inline constexpr Ipv6Addr Ipv6Addr::LOCALHOST{0, 0, 0, 0, 0, 0, 0, 1};
inline constexpr Ipv6Addr Ipv6Addr::UNSPECIFIED{0, 0, 0, 0, 0, 0, 0, 0};

constexpr Ipv6Addr Ipv4Addr::to_ipv6_compatible() const {
  const u32 v = to_bits();
  return Ipv6Addr(0, 0, 0, 0, 0, 0, u16(v >> 16), u16(v));
}
constexpr Ipv6Addr Ipv4Addr::to_ipv6_mapped() const {
  const u32 v = to_bits();
  return Ipv6Addr(0, 0, 0, 0, 0, 0xffff, u16(v >> 16), u16(v));
}

// Either an IPv4 or an IPv6 address.
class ZORV_API IpAddr {
 public:
  constexpr IpAddr(Ipv4Addr a) : v6_(false), v4_(a) {}
  constexpr IpAddr(Ipv6Addr a) : v6_(true), v6addr_(a) {}
  static constexpr IpAddr V4(Ipv4Addr a) { return IpAddr(a); }
  static constexpr IpAddr V6(Ipv6Addr a) { return IpAddr(a); }
  // From 4 octets (V4), 16 octets or 8 segments (V6).
  static constexpr IpAddr from_octets(const u8 (&o)[4]) { return IpAddr(Ipv4Addr::from_octets(o)); }
  static constexpr IpAddr from_octets(const u8 (&o)[16]) { return IpAddr(Ipv6Addr::from_octets(o)); }
  static constexpr IpAddr from_segments(const u16 (&s)[8]) { return IpAddr(Ipv6Addr::from_segments(s)); }

  constexpr bool is_ipv4() const { return !v6_; }
  constexpr bool is_ipv6() const { return v6_; }
  // The address of a V4 / V6 value, none for the other family.
  constexpr Option<Ipv4Addr> as_v4() const {
    if (v6_) return None;
    return Some(v4_);
  }
  constexpr Option<Ipv6Addr> as_v6() const {
    if (!v6_) return None;
    return Some(v6addr_);
  }
  // The address itself; the caller has checked the family.
  constexpr const Ipv4Addr& v4() const { return v4_; }
  constexpr const Ipv6Addr& v6() const { return v6addr_; }

  constexpr bool is_unspecified() const { return v6_ ? v6addr_.is_unspecified() : v4_.is_unspecified(); }
  constexpr bool is_loopback() const { return v6_ ? v6addr_.is_loopback() : v4_.is_loopback(); }
  constexpr bool is_global() const { return v6_ ? v6addr_.is_global() : v4_.is_global(); }
  constexpr bool is_multicast() const { return v6_ ? v6addr_.is_multicast() : v4_.is_multicast(); }
  constexpr bool is_documentation() const { return v6_ ? v6addr_.is_documentation() : v4_.is_documentation(); }

  friend constexpr bool operator==(const IpAddr& a, const IpAddr& b) {
    if (a.v6_ != b.v6_) return false;
    return a.v6_ ? a.v6addr_ == b.v6addr_ : a.v4_ == b.v4_;
  }
  // Every V4 before every V6; within a family by the address.
  friend constexpr std::strong_ordering operator<=>(const IpAddr& a, const IpAddr& b) {
    if (a.v6_ != b.v6_) return a.v6_ ? std::strong_ordering::greater : std::strong_ordering::less;
    return a.v6_ ? a.v6addr_ <=> b.v6addr_ : a.v4_ <=> b.v4_;
  }
  // Against a bare address: equal only within the family; a V6 is greater than any
  // Ipv4Addr and a V4 less than any Ipv6Addr.
  friend constexpr bool operator==(const IpAddr& a, Ipv4Addr b) { return !a.v6_ && a.v4_ == b; }
  friend constexpr bool operator==(const IpAddr& a, const Ipv6Addr& b) { return a.v6_ && a.v6addr_ == b; }
  friend constexpr std::strong_ordering operator<=>(const IpAddr& a, Ipv4Addr b) {
    return a.v6_ ? std::strong_ordering::greater : a.v4_ <=> b;
  }
  friend constexpr std::strong_ordering operator<=>(const IpAddr& a, const Ipv6Addr& b) {
    return a.v6_ ? a.v6addr_ <=> b : std::strong_ordering::less;
  }

  // The family's text form.
  fmt::Result fmt_display(fmt::Formatter& f) const { return v6_ ? v6addr_.fmt_display(f) : v4_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt_display(f); }

 private:
  bool v6_;
  union {
    Ipv4Addr v4_;
    Ipv6Addr v6addr_;
  };
};

}  // namespace zorv::net

namespace zorv::fmt {
template <>
struct Debug<net::Ipv6MulticastScope> {
  ZORV_API static Result fmt(net::Ipv6MulticastScope s, Formatter& f);
};
}  // namespace zorv::fmt
