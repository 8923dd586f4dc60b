// The ordered set over the map.
#include <gtest/gtest.h>

#include <vector>

#include "zorv/alloc/collections/btree/set.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using zorv::BTreeSet;
using zorv::Str;
using zorv::String;
using zorv::collections::Included;
using zorv::collections::Unbounded;

// Exercises the ordered set through inserts in scrambled order, lookups, removals at both ends, a
// bounded range and consumption by value. The first test keeps shrinking one set, so its later
// expectations depend on which values earlier lines took out. The second covers text lookup, debug
// output and comparison.
TEST(BTreeSet, InsertLookupRemoveAndIterate) {
  BTreeSet<int> s;
  // 37 shares no factor with 1000, so the products modulo 1000 visit 0 to 999 once each, out of
  // order.
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(s.insert((i * 37) % 1000));
  EXPECT_FALSE(s.insert(5));
  EXPECT_EQ(s.len(), 1000u);
  EXPECT_EQ(s.check_invariants(), nullptr);
  EXPECT_TRUE(s.contains(999));
  EXPECT_FALSE(s.contains(1000));
  EXPECT_EQ(*s.get(10), 10);
  EXPECT_TRUE(s.remove(10));
  EXPECT_FALSE(s.remove(10));
  EXPECT_EQ(s.take(11), zorv::Option<int>(zorv::Some(11)));
  EXPECT_EQ(*s.first(), 0);
  EXPECT_EQ(*s.last(), 999);
  EXPECT_EQ(s.pop_first(), zorv::Option<int>(zorv::Some(0)));
  EXPECT_EQ(s.pop_last(), zorv::Option<int>(zorv::Some(999)));
  int prev = -1;
  for (const int& v : s) {
    EXPECT_GT(v, prev);
    prev = v;
  }
  auto it = s.iter();
  EXPECT_EQ(*it.next_back(), 998);
  std::vector<int> low;
  for (auto [v, unit] : s.range(Unbounded, Included(13))) low.push_back(v);
  EXPECT_EQ(low, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13}));
  int n = 0;
  for (int v : std::move(s).into_iter()) n += v > 0;
  // Four of the thousand values are gone (10, 11, 0 and 999), and the rest are positive, so 996
  // are counted.
  EXPECT_EQ(n, 996);
  EXPECT_TRUE(s.is_empty());
}

TEST(BTreeSet, StringsDebugAndComparison) {
  BTreeSet<String> s;
  s.insert(String::from("pear"));
  s.insert(String::from("apple"));
  EXPECT_TRUE(s.contains(Str("apple")));
  EXPECT_EQ(std::string_view(zorv::format("{:?}", s)), "{\"apple\", \"pear\"}");
  BTreeSet<int> a{1, 2, 3}, b{3, 2, 1}, c{1, 2, 4};
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(BTreeSet<int>{} < a);
  EXPECT_TRUE(a.clone() == a);
}

}  // namespace
