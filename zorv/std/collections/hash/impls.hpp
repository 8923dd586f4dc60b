// `Hash` for the std layer's types, included by zorv/std/collections/hash/map.hpp
// (include that one). Each hash feeds what the type's equality compares:
//   - `OsStr`, `OsString`: the length as a `usize`, then the bytes (as a byte
//     sequence: OS strings are not text, so they do not hash like a `Str`);
//   - `Instant`, `SystemTime`: the seconds (`i64`), then the nanoseconds (`u32`) of
//     the clock reading;
//   - `Path`, `PathBuf`: each component's text form as a byte sequence, then the
//     number of components, so paths that compare equal ("a//b/" and "a/b") hash
//     alike;
//   - `Ipv4Addr`, `Ipv6Addr`: the address as a `u32` / `u128` (first octet most
//     significant); `IpAddr`: the byte 4 or 6, then the address;
//   - `SocketAddrV4`: the address, then the port (`u16`); `SocketAddrV6`: the address,
//     the port, the flow information and the scope id (`u32` each); `SocketAddr`:
//     the byte 4 or 6, then the variant.
#pragma once

#include "zorv/core/hash/hash.hpp"
#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/net/addr.hpp"
#include "zorv/std/net/ip.hpp"
#include "zorv/std/path.hpp"
#include "zorv/std/time.hpp"

namespace zorv::hash {

namespace internal {
template <Hasher H>
inline void hash_timespec(const sys::unix_::time::Timespec& t, H& h) {
  write_u64(h, u64(t.tv_sec));
  write_u32(h, u32(t.tv_nsec));
}
}  // namespace internal

template <>
struct Hash<ffi::OsStr> {
  template <Hasher H>
  static void hash(const ffi::OsStr& s, H& h) {
    zorv::hash::hash(s.as_bytes(), h);
  }
};

template <>
struct Hash<ffi::OsString> {
  template <Hasher H>
  static void hash(const ffi::OsString& s, H& h) {
    zorv::hash::hash(s.as_bytes(), h);
  }
};

template <>
struct Hash<time::Instant> {
  template <Hasher H>
  static void hash(const time::Instant& t, H& h) {
    internal::hash_timespec(t.as_inner().timespec(), h);
  }
};

template <>
struct Hash<time::SystemTime> {
  template <Hasher H>
  static void hash(const time::SystemTime& t, H& h) {
    internal::hash_timespec(t.as_inner().timespec(), h);
  }
};

template <>
struct Hash<path::Path> {
  template <Hasher H>
  static void hash(const path::Path& p, H& h) {
    usize count = 0;
    p.for_each_component_bytes([&](Slice<const u8> bytes) {
      zorv::hash::hash(bytes, h);
      ++count;
    });
    write_usize(h, count);
  }
};

template <>
struct Hash<path::PathBuf> {
  template <Hasher H>
  static void hash(const path::PathBuf& p, H& h) {
    Hash<path::Path>::hash(p.as_path(), h);
  }
};

template <>
struct Hash<net::Ipv4Addr> {
  template <Hasher H>
  static void hash(const net::Ipv4Addr& a, H& h) {
    write_u32(h, a.to_bits());
  }
};

template <>
struct Hash<net::Ipv6Addr> {
  template <Hasher H>
  static void hash(const net::Ipv6Addr& a, H& h) {
    write_u128(h, a.to_bits());
  }
};

template <>
struct Hash<net::IpAddr> {
  template <Hasher H>
  static void hash(const net::IpAddr& a, H& h) {
    if (a.is_ipv4()) {
      write_u8(h, 4);
      Hash<net::Ipv4Addr>::hash(a.v4(), h);
    } else {
      write_u8(h, 6);
      Hash<net::Ipv6Addr>::hash(a.v6(), h);
    }
  }
};

template <>
struct Hash<net::SocketAddrV4> {
  template <Hasher H>
  static void hash(const net::SocketAddrV4& a, H& h) {
    Hash<net::Ipv4Addr>::hash(a.ip(), h);
    write_u16(h, a.port());
  }
};

template <>
struct Hash<net::SocketAddrV6> {
  template <Hasher H>
  static void hash(const net::SocketAddrV6& a, H& h) {
    Hash<net::Ipv6Addr>::hash(a.ip(), h);
    write_u16(h, a.port());
    write_u32(h, a.flowinfo());
    write_u32(h, a.scope_id());
  }
};

template <>
struct Hash<net::SocketAddr> {
  template <Hasher H>
  static void hash(const net::SocketAddr& a, H& h) {
    if (a.is_ipv4()) {
      write_u8(h, 4);
      Hash<net::SocketAddrV4>::hash(a.v4(), h);
    } else {
      write_u8(h, 6);
      Hash<net::SocketAddrV6>::hash(a.v6(), h);
    }
  }
};

}  // namespace zorv::hash
