// The hashing interface: what a hasher is, and how a value feeds itself to one.
//
// A hasher is any type with
//
//   void write(zorv::Slice<const zorv::u8> bytes);   // feed bytes
//   zorv::u64 finish() const;                        // the digest so far
//
// and optionally `write_u8` ... `write_u128`, `write_usize` for integers (each must
// equal the write of the integer's bytes in memory order; the SipHash hashers of
// zorv/core/hash/sip.hpp have them). `zorv::hash::Hasher<H>` is that concept.
//
// A value is hashable (`zorv::hash::Hashable<T>`) when `zorv::hash::Hash<T>` has a
// static `hash(const T&, H&)` for every hasher H. Types take part in one of two ways:
//
//   struct Point {
//     int x, y;
//     template <zorv::hash::Hasher H>
//     void hash(H& state) const { zorv::hash::hash(x, state); zorv::hash::hash(y, state); }
//   };
//
// or by specialising `zorv::hash::Hash<T>` with `template <class H> static void
// hash(const T&, H&)`. Values that compare equal must feed the same bytes.
//
// What the library hashes already, and how (so that equal keys of different but
// comparable types hash alike, as transparent lookup needs):
//   - integers, `bool`, `char`, `char8_t`/`char16_t`/`char32_t`, `wchar_t`, enums
//     (by their underlying integer): their bytes in memory order;
//   - pointers other than character pointers: the address as a `usize` (a
//     `const char*` does not compile: say `Str(p)` for its text or cast it for its
//     address);
//   - text, meaning anything that converts to `Str` (`Str`, `String`, `std::string`,
//     `std::string_view`): the bytes, then the byte 0xff (no UTF-8 text contains it,
//     so ("ab", "c") and ("a", "bc") feed different bytes);
//   - contiguous sequences with `data()` and `size()` (`Vec<T>`, `std::vector<T>`,
//     `std::array<T, N>`, `std::span<T>`) and `Slice<T>`: the length as a `usize`,
//     then every element (integer elements in one write);
//   - `Option<T>`: the byte 0 for none, or the byte 1 and the value;
//   - tuple-like types (`std::pair`, `std::tuple`): every element in order;
//   - `Duration`: the seconds (`u64`), then the nanoseconds (`u32`);
//   - `Unit`: nothing.
// zorv/std/collections/hash/map.hpp adds the types of the std layer (OS strings,
// instants, system times, ...). Floating-point values are not hashable: their
// equality is not an equivalence (NaN) and 0.0 == -0.0 with different bits; hash
// `std::bit_cast<u64>(x)` explicitly where bit identity is the intent.
#pragma once

#include <concepts>
#include <cstring>
#include <type_traits>
#include <utility>

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/str.hpp"
#include "zorv/core/time.hpp"
#include "zorv/core/types.hpp"

namespace zorv::hash {

// A hasher: takes bytes, gives a 64-bit digest.
template <class H>
concept Hasher = requires(H& h, const H& ch, Slice<const u8> bytes) {
  h.write(bytes);
  { ch.finish() } -> std::convertible_to<u64>;
};

// The interface a type implements to be hashable; see the top of this file.
template <class T>
struct Hash;

namespace internal {
// The smallest hasher, for asking whether a type is hashable with any hasher.
struct ProbeHasher {
  void write(Slice<const u8>) {}
  u64 finish() const { return 0; }
};
}  // namespace internal

// Whether `zorv::hash::hash(v, h)` compiles for a value of type T.
template <class T>
concept Hashable = requires(const T& v, internal::ProbeHasher& h) { Hash<std::remove_cvref_t<T>>::hash(v, h); };

// Feeds `value` to `state` through its `Hash` interface.
template <class T, Hasher H>
  requires Hashable<T>
[[gnu::always_inline]] inline void hash(const T& value, H& state) {
  Hash<std::remove_cvref_t<T>>::hash(value, state);
}

// Integer writes through the hasher's own integer entry when it has one, otherwise
// as the integer's bytes.
template <Hasher H>
[[gnu::always_inline]] inline void write_u8(H& h, u8 v) {
  if constexpr (requires { h.write_u8(v); }) h.write_u8(v);
  else h.write(Slice<const u8>(&v, 1));
}
template <Hasher H>
[[gnu::always_inline]] inline void write_u16(H& h, u16 v) {
  if constexpr (requires { h.write_u16(v); }) h.write_u16(v);
  else h.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), 2));
}
template <Hasher H>
[[gnu::always_inline]] inline void write_u32(H& h, u32 v) {
  if constexpr (requires { h.write_u32(v); }) h.write_u32(v);
  else h.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), 4));
}
template <Hasher H>
[[gnu::always_inline]] inline void write_u64(H& h, u64 v) {
  if constexpr (requires { h.write_u64(v); }) h.write_u64(v);
  else h.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), 8));
}
template <Hasher H>
[[gnu::always_inline]] inline void write_u128(H& h, u128 v) {
  if constexpr (requires { h.write_u128(v); }) h.write_u128(v);
  else h.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), 16));
}
template <Hasher H>
[[gnu::always_inline]] inline void write_usize(H& h, usize v) {
  if constexpr (requires { h.write_usize(v); }) h.write_usize(v);
  else h.write(Slice<const u8>(reinterpret_cast<const u8*>(&v), sizeof v));
}
// Text: the bytes, then 0xff.
template <Hasher H>
[[gnu::always_inline]] inline void write_str(H& h, Str s) {
  h.write(Slice<const u8>(s.bytes(), s.len()));
  write_u8(h, 0xff);
}

namespace internal {

template <class T>
concept CharType = std::same_as<std::remove_cv_t<T>, char> || std::same_as<std::remove_cv_t<T>, signed char> ||
                   std::same_as<std::remove_cv_t<T>, unsigned char> || std::same_as<std::remove_cv_t<T>, char8_t> ||
                   std::same_as<std::remove_cv_t<T>, char16_t> || std::same_as<std::remove_cv_t<T>, char32_t> ||
                   std::same_as<std::remove_cv_t<T>, wchar_t>;

// The integer-like scalars: integers, bool, the character types, enums.
// (`__int128` is named on its own: strict ISO modes do not count it as integral.)
template <class T>
concept IntegerLike = std::is_integral_v<T> || std::is_enum_v<T> || std::same_as<std::remove_cv_t<T>, u128> ||
                      std::same_as<std::remove_cv_t<T>, i128>;

// Pointers other than to characters (whose meaning, text or address, is unclear).
template <class T>
concept AddressLike = std::is_pointer_v<T> && !CharType<std::remove_pointer_t<T>>;

// Text: anything that converts to `Str`, or a contiguous run of `char` (`data()` and
// `size()`, as `std::string`), except pointers and arrays.
template <class T>
concept CharRun = requires(const T& r) {
  { r.data() } -> std::same_as<const char*>;
  { r.size() } -> std::convertible_to<usize>;
};
template <class T>
concept TextLike = (std::is_convertible_v<const T&, Str> || CharRun<T>) && !std::is_pointer_v<T> && !std::is_array_v<T>;

// A contiguous sequence with `data()` and `size()` whose elements are hashable.
template <class T>
concept ContiguousLike = requires(const T& r) {
  { r.data() } -> std::convertible_to<const void*>;
  { r.size() } -> std::convertible_to<usize>;
  requires std::is_pointer_v<decltype(r.data())>;
};

template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; };

template <class T>
concept MemberHash = requires(const T& v, ProbeHasher& h) { v.hash(h); };

// Writes integer-like `v` as its bytes.
template <IntegerLike T, Hasher H>
[[gnu::always_inline]] inline void hash_integer(T v, H& h) {
  if constexpr (std::is_enum_v<T>) {
    hash_integer(static_cast<std::underlying_type_t<T>>(v), h);
  } else if constexpr (std::is_same_v<T, bool>) {
    write_u8(h, u8(v ? 1 : 0));
  } else if constexpr (sizeof(T) == 1) {
    write_u8(h, static_cast<u8>(v));
  } else if constexpr (sizeof(T) == 2) {
    write_u16(h, static_cast<u16>(v));
  } else if constexpr (sizeof(T) == 4) {
    write_u32(h, static_cast<u32>(v));
  } else if constexpr (sizeof(T) == 8) {
    write_u64(h, static_cast<u64>(v));
  } else {
    static_assert(sizeof(T) == 16);
    write_u128(h, static_cast<u128>(v));
  }
}

// Elements whose hash is exactly their bytes in memory, so a run of them can be
// written at once.
template <class T>
constexpr bool hashes_as_bytes() {
  if constexpr (std::is_enum_v<T>) return !std::is_same_v<std::underlying_type_t<T>, bool>;
  else return IntegerLike<T> && !std::is_same_v<std::remove_cv_t<T>, bool>;
}
template <class T>
inline constexpr bool HASHES_AS_BYTES = hashes_as_bytes<T>();

// A length prefix and the `n` elements at `p`.
template <class T, Hasher H>
[[gnu::always_inline]] inline void hash_elements(const T* p, usize n, H& h) {
  write_usize(h, n);
  if constexpr (HASHES_AS_BYTES<T>) {
    h.write(Slice<const u8>(reinterpret_cast<const u8*>(p), n * sizeof(T)));
  } else {
    for (usize i = 0; i < n; ++i) zorv::hash::hash(p[i], h);
  }
}

template <class T, Hasher H, usize... I>
inline void hash_tuple(const T& v, H& h, std::index_sequence<I...>) {
  using std::get;
  (zorv::hash::hash(get<I>(v), h), ...);
}

template <class T>
inline constexpr bool tuple_elements_hashable = [] {
  if constexpr (TupleLike<T>) {
    return []<usize... I>(std::index_sequence<I...>) {
      return (Hashable<std::tuple_element_t<I, T>> && ...);
    }(std::make_index_sequence<std::tuple_size<T>::value>());
  } else {
    return false;
  }
}();

template <class T>
concept ContiguousHashable =
    ContiguousLike<T> && Hashable<std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const T&>().data())>>>;

// The rules of the primary `Hash`, in order of preference.
template <class T>
concept AutoHashable = MemberHash<T> || TextLike<T> || IntegerLike<T> || AddressLike<T> ||
                       ContiguousHashable<T> || tuple_elements_hashable<T>;

}  // namespace internal

// The primary interface: a member `hash`, or one of the built-in rules above.
template <class T>
struct Hash {
  template <Hasher H>
    requires internal::AutoHashable<T>
  [[gnu::always_inline]] static void hash(const T& v, H& h) {
    if constexpr (internal::MemberHash<T>) {
      v.hash(h);
    } else if constexpr (internal::TextLike<T>) {
      if constexpr (std::is_convertible_v<const T&, Str>) write_str(h, Str(v));
      else write_str(h, Str(v.data(), static_cast<usize>(v.size())));
    } else if constexpr (internal::IntegerLike<T>) {
      internal::hash_integer(v, h);
    } else if constexpr (internal::AddressLike<T>) {
      write_usize(h, reinterpret_cast<usize>(v));
    } else if constexpr (internal::ContiguousHashable<T>) {
      internal::hash_elements(v.data(), static_cast<usize>(v.size()), h);
    } else {
      internal::hash_tuple(v, h, std::make_index_sequence<std::tuple_size<T>::value>());
    }
  }
};

template <class T>
  requires Hashable<std::remove_cv_t<T>>
struct Hash<Slice<T>> {
  template <Hasher H>
  static void hash(Slice<T> s, H& h) {
    internal::hash_elements(s.data(), s.len(), h);
  }
};

template <class T>
  requires Hashable<T>
struct Hash<Option<T>> {
  template <Hasher H>
  static void hash(const Option<T>& v, H& h) {
    if (v.is_none()) {
      write_u8(h, 0);
    } else {
      write_u8(h, 1);
      zorv::hash::hash(*v, h);
    }
  }
};

template <>
struct Hash<time::Duration> {
  template <Hasher H>
  static void hash(const time::Duration& d, H& h) {
    write_u64(h, d.as_secs());
    write_u32(h, d.subsec_nanos());
  }
};

template <>
struct Hash<Unit> {
  template <Hasher H>
  static void hash(const Unit&, H&) {}
};

// Builders of hashers: types with `build_hasher()` returning a fresh hasher (the
// `RandomState` of zorv/std/collections/hash/map.hpp is one).
template <class B>
concept BuildHasher = requires(const B& b) {
  { b.build_hasher() } -> Hasher;
};

// The digest of `value` hashed alone by a fresh hasher of `builder`.
template <BuildHasher B, class T>
  requires Hashable<T>
inline u64 hash_one(const B& builder, const T& value) {
  auto h = builder.build_hasher();
  zorv::hash::hash(value, h);
  return h.finish();
}

}  // namespace zorv::hash
