// The Hash interface: the exact bytes each kind of value feeds a hasher, that equal
// values of interchangeable types feed the same bytes, and which types are hashable.
#include "zorv/core/hash/hash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/hash/sip.hpp"

namespace {

using zorv::u8;
using zorv::u64;
using zorv::usize;
using zorv::hash::Hashable;

// A hasher that keeps every byte it is given. It has no integer entries, so integers
// reach it through the byte fallback.
struct Recorder {
  std::vector<u8> bytes;
  void write(zorv::Slice<const u8> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  u64 finish() const { return bytes.size(); }
};

template <class T>
std::vector<u8> fed(const T& v) {
  Recorder r;
  zorv::hash::hash(v, r);
  return r.bytes;
}

// Little-endian bytes of `v`, `n` of them.
std::vector<u8> le(u64 v, usize n) {
  std::vector<u8> out;
  for (usize i = 0; i < n; ++i) out.push_back(u8(v >> (8 * i)));
  return out;
}
std::vector<u8> cat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<u8> text(std::string_view s) {
  std::vector<u8> out(s.begin(), s.end());
  out.push_back(0xff);
  return out;
}

enum class Color : zorv::u16 { Red = 1, Blue = 0x0302 };

struct Point {
  int x, y;
  template <zorv::hash::Hasher H>
  void hash(H& state) const {
    zorv::hash::hash(x, state);
    zorv::hash::hash(y, state);
  }
};

struct Celsius {
  double degrees;
};

}  // namespace

// A program's type may also specialise the interface.
template <>
struct zorv::hash::Hash<Celsius> {
  template <class H>
  static void hash(const Celsius& c, H& h) {
    zorv::hash::write_u64(h, std::bit_cast<u64>(c.degrees));
  }
};

namespace {

TEST(Hash, BytesFedByEachKindOfValue) {
  struct Case {
    const char* what;
    std::vector<u8> got;
    std::vector<u8> want;
  };
  const int arr[2] = {7, 8};
  const Case cases[] = {
      {"u8", fed(u8(0xab)), {0xab}},
      {"i16", fed(zorv::i16(-2)), {0xfe, 0xff}},
      {"u32", fed(zorv::u32(0x01020304)), le(0x01020304, 4)},
      {"i64", fed(zorv::i64(-1)), le(~u64(0), 8)},
      {"u128", fed(zorv::u128(5) << 64 | 6), cat({le(6, 8), le(5, 8)})},
      {"bool", fed(true), {1}},
      {"char32_t", fed(U'é'), le(0xe9, 4)},
      {"enum", fed(Color::Blue), {0x02, 0x03}},
      {"Str", fed(zorv::Str("ab")), text("ab")},
      {"empty Str", fed(zorv::Str("")), {0xff}},
      {"Vec<u16>", fed(zorv::Vec<zorv::u16>{1, 2}), cat({le(2, 8), {1, 0, 2, 0}})},
      {"Slice<const int>", fed(zorv::Slice<const int>(arr)), cat({le(2, 8), le(7, 4), le(8, 4)})},
      {"Vec<Str>", fed(zorv::Vec<zorv::Str>{"a", "bc"}), cat({le(2, 8), text("a"), text("bc")})},
      {"Vec<bool>", fed(zorv::Vec<bool>{true, false}), cat({le(2, 8), {1, 0}})},
      {"None", fed(zorv::Option<zorv::u32>(zorv::None)), {0}},
      {"Some", fed(zorv::Option<zorv::u32>(zorv::Some(9u))), cat({{1}, le(9, 4)})},
      {"Duration", fed(zorv::time::Duration::new_(3, 4)), cat({le(3, 8), le(4, 4)})},
      {"pair", fed(std::pair<u8, zorv::Str>(1, "x")), cat({{1}, text("x")})},
      {"tuple", fed(std::tuple<u8, u8, u8>(1, 2, 3)), {1, 2, 3}},
      {"Unit", fed(zorv::Unit{}), {}},
      {"member hash", fed(Point{1, -1}), cat({le(1, 4), le(~u64(0), 4)})},
      {"specialisation", fed(Celsius{1.0}), le(0x3ff0000000000000ull, 8)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Hash, PointersHashTheirAddress) {
  int x = 0;
  EXPECT_EQ(fed(&x), le(reinterpret_cast<usize>(&x), 8));
  const int* none = nullptr;
  EXPECT_EQ(fed(none), le(0, 8));
}

// Equal keys of interchangeable types feed the same bytes, which is what lookups
// with a borrowed key (a `Str` in a table of `String`s) rely on.
TEST(Hash, InterchangeableTypesHashAlike) {
  const std::vector<u8> want = text("key");
  EXPECT_EQ(fed(zorv::String::from("key")), want);
  EXPECT_EQ(fed(std::string("key")), want);
  EXPECT_EQ(fed(std::string_view("key")), want);

  zorv::Vec<zorv::u32> v{1, 2, 3};
  std::vector<zorv::u32> sv{1, 2, 3};
  std::array<zorv::u32, 3> a{1, 2, 3};
  const std::vector<u8> seq = fed(v);
  EXPECT_EQ(fed(sv), seq);
  EXPECT_EQ(fed(a), seq);
  EXPECT_EQ(fed(std::span<const zorv::u32>(sv)), seq);
  EXPECT_EQ(fed(zorv::Slice<const zorv::u32>(v.data(), v.len())), seq);
  // The one-write path for integer elements equals element-by-element hashing.
  Recorder each;
  zorv::hash::write_usize(each, 3);
  for (zorv::u32 x : sv) zorv::hash::hash(x, each);
  EXPECT_EQ(each.bytes, seq);

  std::vector<std::string> strings{"a", "b"};
  zorv::Vec<zorv::String> zstrings;
  zstrings.push(zorv::String::from("a"));
  zstrings.push(zorv::String::from("b"));
  EXPECT_EQ(fed(strings), fed(zstrings));
}

// Values that differ only in where their parts split must not feed the same bytes.
TEST(Hash, SplitsBetweenPartsAreDelimited) {
  using S = zorv::Str;
  EXPECT_NE(fed(std::pair<S, S>("ab", "c")), fed(std::pair<S, S>("a", "bc")));
  EXPECT_NE(fed(std::pair<S, S>("", "a")), fed(std::pair<S, S>("a", "")));
  using VV = std::vector<std::vector<u8>>;
  EXPECT_NE(fed(VV{{1}, {2, 3}}), fed(VV{{1, 2}, {3}}));
  EXPECT_NE(fed(VV{{}, {}}), fed(VV{{}}));
  using VO = std::vector<zorv::Option<u8>>;
  EXPECT_NE(fed(VO{zorv::None, zorv::Some(u8(0))}), fed(VO{zorv::Some(u8(0)), zorv::None}));
}

TEST(Hash, HashOneWithABuilder) {
  struct Builder {
    zorv::hash::sip::SipHasher13 build_hasher() const { return {1, 2}; }
  };
  static_assert(zorv::hash::BuildHasher<Builder>);
  zorv::hash::sip::SipHasher13 h(1, 2);
  zorv::hash::hash(zorv::Str("abc"), h);
  EXPECT_EQ(zorv::hash::hash_one(Builder{}, zorv::Str("abc")), h.finish());
  EXPECT_EQ(zorv::hash::hash_one(Builder{}, std::string("abc")), h.finish());
}

// What must not compile: character pointers (text or address?), floats (equality is
// not an equivalence), sequences of unhashable elements.
static_assert(!Hashable<const char*>);
static_assert(!Hashable<char*>);
static_assert(!Hashable<double>);
static_assert(!Hashable<float>);
static_assert(!Hashable<std::vector<double>>);
static_assert(!Hashable<std::pair<int, double>>);
static_assert(!Hashable<zorv::Option<float>>);
static_assert(Hashable<const int*>);
static_assert(Hashable<std::vector<std::pair<std::string, zorv::Option<zorv::u128>>>>);
static_assert(Hashable<zorv::i128>);
static_assert(Hashable<Celsius>);

}  // namespace
