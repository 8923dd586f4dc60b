// The orderings of the ordered map: byte strings by their bytes then their length
// (with lookups by any byte-string form), and caller-supplied orderings.
#include <gtest/gtest.h>

#include <compare>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/alloc/collections/btree/test_util.hpp"
#include "zorv/alloc/collections/btree/map.hpp"

namespace {

using zorv::Str;
using zorv::String;
using zorv::u8;
using zorv::usize;
using zorv::collections::Excluded;
using zorv::collections::Included;
using btree_test::Valid;

TEST(BTreeOrder, ByteStringsCompareByBytesThenLength) {
  // Ascending by memcmp over the common length, the shorter first when equal;
  // bytes are unsigned (0x80 and 0xff after 0x7f).
  const std::vector<std::string> ascending = {
      "", std::string("\0", 1), std::string("\0\0", 2), "A", "a", "ab", "abc", "b", "\x7f", "\x80", "\x80\x01", "\xff",
  };
  zorv::BTreeMap<String, usize> strings;
  zorv::BTreeMap<zorv::Slice<const u8>, usize> slices;
  for (usize i = ascending.size(); i-- > 0;) {
    const std::string& s = ascending[i];
    strings.insert(String::from(Str(s.data(), s.size())), i);
    slices.insert(zorv::Slice<const u8>(reinterpret_cast<const u8*>(s.data()), s.size()), i);
  }
  usize i = 0;
  for (auto [k, v] : strings) {
    EXPECT_EQ(std::string_view(k), ascending[i]);
    EXPECT_EQ(v, i++);
  }
  i = 0;
  for (auto [k, v] : slices) EXPECT_EQ(v, i++);
  EXPECT_EQ(i, ascending.size());
  // Lookups without building a String: a Str, a literal, a C string.
  EXPECT_EQ(*strings.get(Str("ab")), 5u);
  EXPECT_EQ(*strings.get("abc"), 6u);
  const char* b = "b";
  EXPECT_TRUE(strings.contains_key(b));
  EXPECT_FALSE(strings.contains_key(Str("abcd")));
  EXPECT_EQ(strings.remove(Str("a")), zorv::Option<usize>(zorv::Some(usize(4))));
  auto r = strings.range(Included(Str("ab")), Excluded(Str("b")));
  EXPECT_EQ(std::string_view(r.next()->first), "ab");
  EXPECT_EQ(std::string_view(r.next()->first), "abc");
  EXPECT_TRUE(r.next().is_none());
}

// A three-way ordering by absolute value, and a less-than ordering.
struct ByMagnitude {
  std::strong_ordering operator()(int a, int b) const { return std::abs(a) <=> std::abs(b); }
};

TEST(BTreeOrder, CallerSuppliedOrderings) {
  zorv::BTreeMap<int, int, std::greater<int>> desc;
  for (int i = 0; i < 100; ++i) desc.insert(i, i);
  EXPECT_TRUE(Valid(desc));
  int expect = 99;
  for (auto [k, v] : desc) EXPECT_EQ(k, expect--);
  EXPECT_EQ(desc.first_key_value()->first, 99);
  auto r = desc.range(Included(10), Excluded(5));  // "start" is the greater key here
  EXPECT_EQ(r.next()->first, 10);
  EXPECT_EQ(r.next_back()->first, 6);

  zorv::BTreeMap<int, int, ByMagnitude> mag;
  EXPECT_TRUE(mag.insert(-3, 1).is_none());
  EXPECT_EQ(mag.insert(3, 2), zorv::Option<int>(zorv::Some(1)));  // the same key: |3| == |-3|
  mag.insert(-1, 0);
  mag.insert(2, 0);
  std::vector<int> keys;
  for (const int& k : mag.keys()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{-1, 2, -3}));
  EXPECT_TRUE(mag.contains_key(1));
}

}  // namespace
