/*
 * Renders IP addresses as text in two steps: a writer fills the caller's buffer and returns the
 * number of characters, and the display methods pass that text from a stack buffer to the
 * formatter. No terminating NUL is written, so the returned length alone marks the end. The IPv6
 * writer tries its special forms first and reuses the IPv4 writer for a dotted tail.
 */
#include "zorv/std/net/ip.hpp"

#include "zorv/std/net/text.hpp"

namespace zorv::net {

usize Ipv4Addr::write_text(char* out) const {
  const u32 v = to_bits();
  char* p = out;
  p = internal::write_dec_u8(p, u8(v >> 24));
  *p++ = '.';
  p = internal::write_dec_u8(p, u8(v >> 16));
  *p++ = '.';
  p = internal::write_dec_u8(p, u8(v >> 8));
  *p++ = '.';
  p = internal::write_dec_u8(p, u8(v));
  return usize(p - out);
}

fmt::Result Ipv4Addr::fmt_display(fmt::Formatter& f) const {
  char buf[MAX_TEXT];
  return internal::emit(f, Str(buf, write_text(buf)));
}

usize Ipv6Addr::write_text(char* out) const {
  char* p = out;
  const u128 bits = to_bits();
  if (bits == 0) {
    *p++ = ':';
    *p++ = ':';
    return 2;
  }
  if (bits == 1) {
    std::memcpy(p, "::1", 3);
    return 3;
  }
  if (Option<Ipv4Addr> v4 = to_ipv4()) {
    if (segment(5) == 0) {
      *p++ = ':';
      *p++ = ':';
    } else {
      std::memcpy(p, "::ffff:", 7);
      p += 7;
    }
    return usize(p - out) + v4->write_text(p);
  }

  // The longest run of zero segments; a later run wins only when strictly longer.
  usize best_start = 0, best_len = 0, cur_start = 0, cur_len = 0;
  for (usize i = 0; i < 8; ++i) {
    if (segment(i) == 0) {
      if (cur_len == 0) cur_start = i;
      ++cur_len;
      if (cur_len > best_len) {
        best_start = cur_start;
        best_len = cur_len;
      }
    } else {
      cur_len = 0;
    }
  }

  // A lone zero segment is not shortened. For 2001:db8:0:0:1:0:0:1 the run has start 2 and length
  // 2, giving 2001:db8::1:0:0:1.
  if (best_len > 1) {
    for (usize i = 0; i < best_start; ++i) {
      if (i != 0) *p++ = ':';
      p = internal::write_hex_u16(p, segment(i));
    }
    *p++ = ':';
    *p++ = ':';
    for (usize i = best_start + best_len; i < 8; ++i) {
      if (i != best_start + best_len) *p++ = ':';
      p = internal::write_hex_u16(p, segment(i));
    }
  } else {
    for (usize i = 0; i < 8; ++i) {
      if (i != 0) *p++ = ':';
      p = internal::write_hex_u16(p, segment(i));
    }
  }
  return usize(p - out);
}

fmt::Result Ipv6Addr::fmt_display(fmt::Formatter& f) const {
  char buf[MAX_TEXT];
  return internal::emit(f, Str(buf, write_text(buf)));
}

}  // namespace zorv::net

namespace zorv::fmt {
Result Debug<net::Ipv6MulticastScope>::fmt(net::Ipv6MulticastScope s, Formatter& f) {
  // Indexed by the enumerator's value, so the order must match the enum.
  static constexpr Str NAMES[] = {"InterfaceLocal", "LinkLocal",         "RealmLocal", "AdminLocal",
                                  "SiteLocal",      "OrganizationLocal", "Global"};
  return f.write_str(NAMES[usize(s)]);
}
}  // namespace zorv::fmt
