// How the ordered map orders its keys.
//
// An ordering is a callable object `ord(a, b)` given two keys (or a key and a
// looked-up value) that returns either
//   - a three-way result (`std::strong_ordering`, `std::weak_ordering`, or anything
//     else comparable with 0): negative when a comes first, zero when a and b are
//     the same key, positive when b comes first; or
//   - a `bool` meaning "a comes strictly before b" (`std::less<>`-style); equality
//     is then !ord(a, b) && !ord(b, a), so a scan costs up to two calls per key.
// It must be a total order over the keys and stay the same while they are in the
// map. `DefaultOrd` uses the key's own `<=>`, or `<` when it has no `<=>`; byte
// strings (`Str`, `String`, `Slice<const u8>`, `Slice<u8>`, `Vec<u8>`, string
// literals, `const char*` and `std::string_view`) compare by their bytes with `memcmp` over the
// common length, the shorter first when that is equal, and may be mixed freely:
// a map keyed by `String` is searched with a `Str`.
#pragma once

#include <compare>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::collections::btree {

namespace internal {

struct Bytes {
  const void* ptr;
  usize len;
};

template <class T>
struct ByteString : std::false_type {};
template <>
struct ByteString<Str> : std::true_type {
  static Bytes bytes(const Str& s) { return {s.data(), s.len()}; }
};
template <>
struct ByteString<String> : std::true_type {
  static Bytes bytes(const String& s) { return {s.data(), s.len()}; }
};
template <>
struct ByteString<std::string_view> : std::true_type {
  static Bytes bytes(const std::string_view& s) { return {s.data(), s.size()}; }
};
template <>
struct ByteString<Slice<const u8>> : std::true_type {
  static Bytes bytes(const Slice<const u8>& s) { return {s.data(), s.len()}; }
};
template <>
struct ByteString<Slice<u8>> : std::true_type {
  static Bytes bytes(const Slice<u8>& s) { return {s.data(), s.len()}; }
};
template <>
struct ByteString<Vec<u8>> : std::true_type {
  static Bytes bytes(const Vec<u8>& s) { return {s.data(), s.len()}; }
};
template <>
struct ByteString<const char*> : std::true_type {
  static Bytes bytes(const char* s) { return {s, __builtin_strlen(s)}; }
};
template <usize N>
struct ByteString<char[N]> : std::true_type {
  // A literal's bytes stop at its terminating NUL.
  static Bytes bytes(const char (&s)[N]) {
    const void* nul = __builtin_memchr(s, 0, N);
    return {s, nul ? usize(static_cast<const char*>(nul) - s) : N};
  }
};

template <class T>
concept IsByteString = ByteString<std::remove_cvref_t<T>>::value;

// memcmp of the common length, then the shorter first.
inline std::strong_ordering compare_bytes(Bytes a, Bytes b) {
  usize n = a.len < b.len ? a.len : b.len;
  int c = n == 0 ? 0 : std::memcmp(a.ptr, b.ptr, n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.len <=> b.len;
}

}  // namespace internal

// The default ordering: bytes for byte strings, `<=>` where it exists, else `<`.
struct DefaultOrd {
  template <class A, class Bv>
    requires(internal::IsByteString<A> && internal::IsByteString<Bv>) ||
            requires(const A& a, const Bv& b) { a <=> b; } || requires(const A& a, const Bv& b) { a < b; }
  constexpr auto operator()(const A& a, const Bv& b) const {
    if constexpr (internal::IsByteString<A> && internal::IsByteString<Bv>) {
      return internal::compare_bytes(internal::ByteString<std::remove_cvref_t<A>>::bytes(a),
                                     internal::ByteString<std::remove_cvref_t<Bv>>::bytes(b));
    } else if constexpr (requires { a <=> b; }) {
      return a <=> b;
    } else {
      return a < b ? std::weak_ordering::less : b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }
  }
};

namespace internal {

// Whether `ord` can order an `A` against a `Bv`.
template <class Ord, class A, class Bv>
concept OrdersWith = std::is_invocable_v<const Ord&, const A&, const Bv&>;

// A lookup type other than the key type K that `ord` compares with keys directly;
// types converting to K are converted instead.
template <class Q, class K, class Ord>
concept Heterogeneous = !std::is_convertible_v<const Q&, const K&> && OrdersWith<Ord, Q, K>;

// The three-way result of an ordering of either form as -1, 0 or 1.
template <class Ord, class A, class Bv>
constexpr int compare(const Ord& ord, const A& a, const Bv& b) {
  using R = std::invoke_result_t<const Ord&, const A&, const Bv&>;
  if constexpr (std::is_same_v<std::remove_cvref_t<R>, bool>) {
    if (ord(a, b)) return -1;
    return ord(b, a) ? 1 : 0;
  } else {
    auto r = ord(a, b);
    return r < 0 ? -1 : r == 0 ? 0 : 1;
  }
}

}  // namespace internal
}  // namespace zorv::collections::btree
