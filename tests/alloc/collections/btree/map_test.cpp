// The ordered map: its interface (iteration from both ends, ranges, entries, Debug
// output, comparison, retain) and its ownership of keys, values and nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/alloc/collections/btree/test_util.hpp"
#include "zorv/alloc/collections/btree/map.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/panic.hpp"

namespace {

using zorv::Str;
using zorv::String;
using zorv::u8;
using zorv::usize;
using zorv::collections::Excluded;
using zorv::collections::Included;
using zorv::collections::Unbounded;
using btree_test::Valid;
using IntMap = zorv::BTreeMap<int, int>;

IntMap MapOf(int n, int step = 1) {
  IntMap m;
  for (int i = 0; i < n; ++i) m.insert(i * step, -i * step);
  return m;
}

TEST(BTreeIter, BothEndsMeetInTheMiddle) {
  for (int n : {0, 1, 2, 11, 12, 13, 100, 1000}) {
    for (unsigned pattern : {0u, 1u, 2u}) {
      SCOPED_TRACE(testing::Message() << n << " pairs, pattern " << pattern);
      IntMap m = MapOf(n);
      auto it = m.iter();
      std::mt19937 rng(n);
      int lo = 0, hi = n - 1;
      while (lo <= hi) {
        ASSERT_EQ(it.len(), usize(hi - lo + 1));
        // Alternate, front first, or at random.
        bool front = pattern == 0 ? (lo + (n - 1 - hi)) % 2 == 0 : pattern == 1 ? lo <= n / 3 : rng() % 2;
        auto kv = front ? it.next() : it.next_back();
        ASSERT_TRUE(kv.is_some());
        int want = front ? lo++ : hi--;
        ASSERT_EQ(kv->first, want);
        ASSERT_EQ(kv->second, -want);
      }
      EXPECT_EQ(it.len(), 0u);
      EXPECT_TRUE(it.next().is_none());
      EXPECT_TRUE(it.next_back().is_none());
    }
  }
}

// Trees built in random order and thinned by removals (merged and stolen leaves),
// from one to five levels, walked every way against std::map: forward, backward,
// from both ends at random, ranges between random bounds, and the consuming walk.
// (The steps keep the parent of the leaf they enter and load its other leaves
// ahead.)
TEST(BTreeIter, RandomTreesWalkInOrderEveryWay) {
  using Pairs = std::vector<std::pair<int, int>>;
  for (int n : {60, 3000, 40000}) {
    SCOPED_TRACE(testing::Message() << n << " insertions");
    std::mt19937 rng{unsigned(n)};
    const int space = 4 * n;
    IntMap m;
    std::map<int, int> ref;
    for (int i = 0; i < n; ++i) {
      int k = int(rng() % unsigned(space));
      m.insert(k, i);
      ref[k] = i;
    }
    for (int i = 0; i < n / 2; ++i) {
      int k = int(rng() % unsigned(space));
      m.remove(k);
      ref.erase(k);
    }
    ASSERT_TRUE(Valid(m));
    const Pairs want(ref.begin(), ref.end());

    Pairs forward, backward;
    for (auto [k, v] : m) forward.emplace_back(k, v);
    EXPECT_EQ(forward, want);
    auto back = m.iter();
    while (auto kv = back.next_back()) backward.emplace_back(kv->first, kv->second);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, want);

    auto both = m.iter();
    for (usize lo = 0, hi = want.size(); lo < hi;) {
      bool front = rng() % 2;
      auto kv = front ? both.next() : both.next_back();
      ASSERT_TRUE(kv.is_some());
      ASSERT_EQ(std::make_pair(kv->first, kv->second), front ? want[lo++] : want[--hi]);
    }
    EXPECT_TRUE(both.next().is_none());

    for (int trial = 0; trial < 100; ++trial) {
      int lo = int(rng() % unsigned(space));
      int hi = lo + int(rng() % unsigned(space / 3 + 1));
      auto a = std::lower_bound(want.begin(), want.end(), std::make_pair(lo, INT_MIN));
      auto b = std::lower_bound(want.begin(), want.end(), std::make_pair(hi, INT_MIN));
      Pairs in_range(a, b), front_part, back_part;
      auto r = m.range(Included(lo), Excluded(hi));
      bool from_front = trial % 2;
      while (auto kv = from_front ? r.next() : r.next_back()) {
        (from_front ? front_part : back_part).emplace_back(kv->first, kv->second);
        if (trial % 4 >= 2) from_front = !from_front;
      }
      front_part.insert(front_part.end(), back_part.rbegin(), back_part.rend());
      ASSERT_EQ(front_part, in_range) << "range from " << lo << " to " << hi;
    }

    auto owned = std::move(m).into_iter();
    for (usize lo = 0, hi = want.size(); lo < hi;) {
      bool front = rng() % 2;
      auto kv = front ? owned.next() : owned.next_back();
      ASSERT_TRUE(kv.is_some());
      ASSERT_EQ(std::make_pair(kv->first, kv->second), front ? want[lo++] : want[--hi]);
    }
    EXPECT_TRUE(owned.next_back().is_none());
  }
}

TEST(BTreeIter, ProjectionsAndMutation) {
  IntMap m = MapOf(500);
  auto keys = m.keys();
  EXPECT_EQ(keys.len(), 500u);
  EXPECT_EQ(*keys.next(), 0);
  EXPECT_EQ(*keys.next_back(), 499);
  auto values = m.values();
  EXPECT_EQ(*values.next_back(), -499);
  for (int& v : m.values_mut()) v = -v;
  for (auto& [k, v] : m) v += k;  // range-for over a mutable map yields mutable values
  int expect = 0;
  for (auto [k, v] : m.iter()) {
    EXPECT_EQ(k, expect);
    EXPECT_EQ(v, 2 * expect);
    ++expect;
  }
  EXPECT_EQ(expect, 500);
  auto im = m.iter_mut();
  (*im.next_back()).second = 7;
  EXPECT_EQ(*m.get(499), 7);
  const IntMap& cm = m;
  int count = 0;
  for (const int& k : cm.keys()) count += k >= 0;
  EXPECT_EQ(count, 500);
}

// Every kind of bound, from both ends and from both at once, against std::map.
TEST(BTreeRange, MatchesStdMapForEveryBoundKind) {
  IntMap m = MapOf(300, 2);  // even keys 0..598, three levels
  ASSERT_GE(m.root_node().height, 2u);
  std::map<int, int> ref;
  for (auto [k, v] : m) ref[k] = v;
  enum Kind { In, Ex, Un };
  auto expected = [&](Kind lk, int lo, Kind hk, int hi) {
    std::vector<int> out;
    for (auto [k, v] : ref) {
      bool above = lk == Un || (lk == In ? k >= lo : k > lo);
      bool below = hk == Un || (hk == In ? k <= hi : k < hi);
      if (above && below) out.push_back(k);
    }
    return out;
  };
  auto run = [&](Kind lk, int lo, Kind hk, int hi, unsigned order) {
    auto go = [&](const auto& l, const auto& h) {
      auto r = m.range(l, h);
      std::vector<int> front, back;
      for (unsigned i = 0;; ++i) {
        bool from_front = order == 0 || (order == 2 && i % 2 == 0);
        auto kv = from_front ? r.next() : r.next_back();
        if (!kv) break;
        (from_front ? front : back).push_back(kv->first);
      }
      EXPECT_TRUE(r.next().is_none());
      EXPECT_TRUE(r.next_back().is_none());
      front.insert(front.end(), back.rbegin(), back.rend());
      return front;
    };
    auto with_hi = [&](const auto& l) {
      if (hk == In) return go(l, Included(hi));
      if (hk == Ex) return go(l, Excluded(hi));
      return go(l, Unbounded);
    };
    if (lk == In) return with_hi(Included(lo));
    if (lk == Ex) return with_hi(Excluded(lo));
    return with_hi(Unbounded);
  };
  const Kind kinds[] = {In, Ex, Un};
  std::mt19937 rng(5);
  for (int trial = 0; trial < 3000; ++trial) {
    // Bounds on keys, between keys and beyond both ends.
    int lo = int(rng() % 604) - 2;
    int hi = lo + int(rng() % (trial % 3 == 0 ? 604 : 30));
    Kind lk = kinds[rng() % 3], hk = kinds[rng() % 3];
    unsigned order = trial % 3;
    SCOPED_TRACE(testing::Message() << "lo " << lk << ":" << lo << " hi " << hk << ":" << hi << " order " << order);
    ASSERT_EQ(run(lk, lo, hk, hi, order), expected(lk, lo, hk, hi));
  }
}

TEST(BTreeRange, EdgeCases) {
  IntMap m = MapOf(100);
  // A range excluding the same value at both ends is empty; including it, one pair.
  EXPECT_TRUE(m.range(Excluded(5), Excluded(5)).next().is_none());
  auto one = m.range(Included(5), Included(5));
  EXPECT_EQ(one.next()->first, 5);
  EXPECT_TRUE(one.next().is_none());
  EXPECT_TRUE(m.range(Included(5), Excluded(5)).next().is_none());
  EXPECT_TRUE(m.range(Excluded(99), Unbounded).next().is_none());
  EXPECT_EQ(m.range(Unbounded, Excluded(1)).next_back()->first, 0);
  IntMap empty;
  EXPECT_TRUE(empty.range(Unbounded, Unbounded).next().is_none());
  // Mutable ranges.
  for (auto [k, v] : m.range_mut(Included(10), Excluded(20))) v = 1;
  int ones = 0;
  for (auto [k, v] : m) ones += v == 1;
  EXPECT_EQ(ones, 10);
  EXPECT_DEATH(m.range(Included(6), Included(5)), "range start is greater than range end");
  EXPECT_DEATH(m.range(Excluded(6), Excluded(5)), "range start is greater than range end");
}

TEST(BTreeEntry, OccupiedAndVacant) {
  IntMap m;
  {
    auto e = m.entry(3);  // a map without a root yet
    ASSERT_TRUE(e.is_vacant());
    EXPECT_EQ(e.key(), 3);
    EXPECT_EQ(e.vacant()->insert(30), 30);
  }
  EXPECT_EQ(m.len(), 1u);
  {
    auto e = m.entry(3);
    ASSERT_TRUE(e.is_occupied());
    EXPECT_EQ(e.occupied()->get(), 30);
    EXPECT_EQ(e.occupied()->insert(31), 30);
  }
  EXPECT_EQ(*m.get(3), 31);
  bool called = false;
  EXPECT_EQ(m.entry(3).or_insert_with([&] {
    called = true;
    return 0;
  }),
            31);
  EXPECT_FALSE(called);
  m.entry(3).and_modify([](int& v) { v *= 2; }).or_insert(0);
  m.entry(4).and_modify([](int& v) { v *= 2; }).or_insert(40);
  EXPECT_EQ(*m.get(3), 62);
  EXPECT_EQ(*m.get(4), 40);
  EXPECT_EQ(m.entry(5).or_default(), 0);
  EXPECT_EQ(m.entry(6).vacant()->into_key(), 6);
  EXPECT_FALSE(m.contains_key(6));
  EXPECT_EQ(m.entry(4).occupied()->remove_entry(), std::make_pair(4, 40));
  EXPECT_EQ(m.len(), 2u);

  // Insertion through vacant entries splits nodes; the returned reference is the
  // stored value.
  IntMap big;
  for (int i = 0; i < 2000; ++i) {
    int k = (i * 7919) % 2000;
    int& v = big.entry(k).or_insert(k + 1);
    ASSERT_EQ(&v, big.get(k));
    ASSERT_EQ(v, k + 1);
  }
  EXPECT_TRUE(Valid(big));
  EXPECT_EQ(big.len(), 2000u);
}

// A key whose ordering ignores its tag: shows which key object is stored.
struct Tagged {
  int key;
  int tag;
  friend auto operator<=>(const Tagged& a, const Tagged& b) { return a.key <=> b.key; }
  friend bool operator==(const Tagged& a, const Tagged& b) { return a.key == b.key; }
};

TEST(BTreeInsert, ReplacingAValueKeepsTheStoredKey) {
  zorv::BTreeMap<Tagged, int> m;
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(m.insert(Tagged{i, 1}, i).is_none());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(m.insert(Tagged{i, 2}, -i), zorv::Option<int>(zorv::Some(i)));
  EXPECT_EQ(m.len(), 50u);
  for (auto [k, v] : m) {
    EXPECT_EQ(k.tag, 1);
    EXPECT_EQ(v, -k.key);
  }
  EXPECT_EQ(m.get_key_value(Tagged{7, 0})->first.tag, 1);
}

TEST(BTreeFormat, DebugIsAMap) {
  zorv::BTreeMap<int, Str> m;
  EXPECT_EQ(std::string_view(zorv::format("{:?}", m)), "{}");
  m.insert(2, "b");
  m.insert(1, "a");
  EXPECT_EQ(std::string_view(zorv::format("{:?}", m)), "{1: \"a\", 2: \"b\"}");
  EXPECT_EQ(std::string_view(zorv::format("{:#?}", m)), "{\n    1: \"a\",\n    2: \"b\",\n}");
}

TEST(BTreeCompare, EqualityAndOrdering) {
  IntMap a = MapOf(300);
  IntMap b;
  for (int i = 299; i >= 0; --i) b.insert(i, -i);  // same pairs, another shape
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
  *b.get_mut(150) = 1;
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a < b);  // -150 < 1 at the first difference
  b.remove(299);
  EXPECT_FALSE(a == b);
  IntMap prefix = MapOf(10), longer = MapOf(11);
  EXPECT_TRUE(prefix < longer);
  IntMap high;
  high.insert(1, 0);
  EXPECT_TRUE(longer < high);  // first keys 0 < 1
  EXPECT_TRUE(IntMap() < prefix);
}

TEST(BTreeMapMisc, CloneInitializerListAndLookups) {
  IntMap m{{3, 30}, {1, 10}, {2, 20}, {1, 11}};
  EXPECT_EQ(m.len(), 3u);
  EXPECT_EQ(*m.get(1), 11);
  IntMap big = MapOf(1000);
  IntMap copy = big.clone();
  EXPECT_TRUE(Valid(copy));
  EXPECT_TRUE(copy == big);
  copy.insert(5000, 0);
  EXPECT_FALSE(big.contains_key(5000));
  EXPECT_EQ(big.first_key_value()->first, 0);
  EXPECT_EQ(big.last_key_value()->second, -999);
  EXPECT_EQ(big.get_key_value(500)->second, -500);
  EXPECT_EQ(big.get(1000), nullptr);
  IntMap empty;
  EXPECT_EQ(empty.get(1), nullptr);
  EXPECT_TRUE(empty.pop_first().is_none());
  EXPECT_TRUE(empty.remove(1).is_none());
  EXPECT_TRUE(empty.first_key_value().is_none());
  EXPECT_EQ(empty.iter().len(), 0u);
}

}  // namespace

namespace {

// `retain` walks the tree while removing from it: the position it continues from
// is tracked through every merge and steal.
TEST(BTreeRetain, KeepsExactlyThePairsThePredicateKeeps) {
  for (int n : {0, 1, 12, 100, 3000}) {
    for (int mod : {2, 3, 7, 1000}) {
      SCOPED_TRACE(testing::Message() << n << " pairs, modulus " << mod);
      IntMap m;
      std::map<int, int> ref;
      std::mt19937 rng(n + mod);
      for (int i = 0; i < n; ++i) {
        int k = int(rng() % 100000);
        m.insert(k, i);
        ref[k] = i;
      }
      std::vector<int> seen;
      m.retain([&](const int& k, int& v) {
        seen.push_back(k);
        v += 1;
        return (k / 3) % mod != 0;
      });
      std::vector<int> want_seen;
      for (auto it = ref.begin(); it != ref.end();) {
        want_seen.push_back(it->first);
        if ((it->first / 3) % mod == 0) {
          it = ref.erase(it);
        } else {
          it->second += 1;
          ++it;
        }
      }
      EXPECT_EQ(seen, want_seen);
      ASSERT_TRUE(Valid(m));
      ASSERT_EQ(m.len(), ref.size());
      auto it = ref.begin();
      for (auto [k, v] : m) {
        ASSERT_EQ(k, it->first);
        ASSERT_EQ(v, it->second);
        ++it;
      }
    }
  }
}

}  // namespace

// ---- ownership: every key and value destroyed exactly once and every node freed
// exactly once, on each way a map gives up its contents ------------------------------

namespace {

using zorv::usize;
using btree_test::Valid;

// Counts live objects and notices a second destruction of one.
struct Census {
  long live = 0;
  long double_destroyed = 0;
  // Values of destroyed objects that were not moved from, in destruction order.
  std::vector<int> destroyed;
};
Census census;

class Tracked {
 public:
  explicit Tracked(int v) : value_(v) { ++census.live; }
  Tracked(const Tracked& o) : value_(o.value_) { ++census.live; }
  Tracked(Tracked&& o) noexcept : value_(o.value_), moved_from_(false) {
    o.moved_from_ = true;
    ++census.live;
  }
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() {
    if (magic_ != kAlive) ++census.double_destroyed;
    magic_ = kDead;
    --census.live;
    if (!moved_from_) census.destroyed.push_back(value_);
  }
  int value() const { return value_; }
  friend bool operator==(const Tracked& a, const Tracked& b) { return a.value_ == b.value_; }
  friend auto operator<=>(const Tracked& a, const Tracked& b) { return a.value_ <=> b.value_; }

 private:
  static constexpr unsigned kAlive = 0x600dcafe, kDead = 0xdeadbeef;
  int value_;
  bool moved_from_ = false;
  unsigned magic_ = kAlive;
};

// Forwards to the library's allocator, recording every block: a free of a block not
// handed out (or freed already), or with another layout, is counted as bad.
struct CountingAlloc {
  struct Books {
    std::map<void*, zorv::alloc::Layout> live;
    long allocs = 0;
    long bad_frees = 0;
  };
  static Books& books() {
    static Books b;
    return b;
  }
  static void* alloc(zorv::alloc::Layout l) {
    void* p = zorv::alloc::Global::alloc(l);
    books().live.emplace(p, l);
    ++books().allocs;
    return p;
  }
  static void dealloc(void* p, zorv::alloc::Layout l) {
    auto it = books().live.find(p);
    if (it == books().live.end() || !(it->second == l)) {
      ++books().bad_frees;
      return;
    }
    books().live.erase(it);
    zorv::alloc::Global::dealloc(p, l);
  }
};

using Map = zorv::BTreeMap<Tracked, Tracked, zorv::collections::btree::DefaultOrd, CountingAlloc>;

class BTreeDrop : public testing::Test {
 protected:
  void SetUp() override {
    census = Census{};
    CountingAlloc::books().live.clear();
    CountingAlloc::books().bad_frees = 0;
  }
  // Nothing alive, nothing destroyed twice, no node left and none freed wrongly.
  void ExpectAllGone() {
    EXPECT_EQ(census.live, 0);
    EXPECT_EQ(census.double_destroyed, 0);
    EXPECT_EQ(CountingAlloc::books().live.size(), 0u);
    EXPECT_EQ(CountingAlloc::books().bad_frees, 0);
  }
  static usize NodesInUse() { return CountingAlloc::books().live.size(); }

  // Keys 0..n-1 in a shuffled order, each with value 1000000 + key.
  static void Fill(Map& m, int n, unsigned seed = 1) {
    std::vector<int> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = i;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    for (int k : keys) m.insert(Tracked(k), Tracked(1000000 + k));
  }
  // The destruction log expected for pairs [from, to): key then value, ascending.
  static std::vector<int> PairsLog(int from, int to) {
    std::vector<int> out;
    for (int k = from; k < to; ++k) {
      out.push_back(k);
      out.push_back(1000000 + k);
    }
    return out;
  }
};

TEST_F(BTreeDrop, DestroyedMapDestroysEachPairOnceInAscendingOrder) {
  {
    Map m;
    Fill(m, 2000);
    ASSERT_TRUE(Valid(m));
    EXPECT_EQ(census.live, 4000);
    EXPECT_GT(NodesInUse(), 1u);
    census.destroyed.clear();
  }
  EXPECT_EQ(census.destroyed, PairsLog(0, 2000));
  ExpectAllGone();
}

TEST_F(BTreeDrop, ClearEmptiesTheMapAndItStaysUsable) {
  Map m;
  Fill(m, 700);
  census.destroyed.clear();
  m.clear();
  EXPECT_EQ(census.destroyed, PairsLog(0, 700));
  EXPECT_TRUE(m.is_empty());
  EXPECT_EQ(m.root_node().node, nullptr);
  EXPECT_EQ(census.live, 0);
  EXPECT_EQ(NodesInUse(), 0u);
  Fill(m, 30);
  EXPECT_EQ(m.len(), 30u);
  EXPECT_TRUE(Valid(m));
  m.clear();
  ExpectAllGone();
}

TEST_F(BTreeDrop, IntoIterDroppedPartWayDestroysTheRestAndFreesEveryNode) {
  struct Case {
    int size;
    int from_front;
    int from_back;
  };
  const Case cases[] = {
      {0, 0, 0},     {1, 0, 0},     {1, 1, 0},       {11, 5, 0},     {12, 0, 6},     {12, 6, 6},
      {100, 33, 33}, {3000, 1500, 0}, {3000, 0, 1499}, {3000, 1000, 999}, {3000, 1500, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " pairs, " << c.from_front << " taken from the front, "
                                    << c.from_back << " from the back");
    SetUp();
    {
      Map m;
      Fill(m, c.size, unsigned(c.size));
      usize nodes_before = NodesInUse();
      auto it = std::move(m).into_iter();
      EXPECT_TRUE(m.is_empty());
      for (int i = 0; i < c.from_front; ++i) {
        auto kv = it.next();
        ASSERT_TRUE(kv.is_some());
        EXPECT_EQ(kv->first.value(), i);
        EXPECT_EQ(kv->second.value(), 1000000 + i);
      }
      for (int i = 0; i < c.from_back; ++i) {
        auto kv = it.next_back();
        ASSERT_TRUE(kv.is_some());
        EXPECT_EQ(kv->first.value(), c.size - 1 - i);
      }
      EXPECT_EQ(it.len(), usize(c.size - c.from_front - c.from_back));
      // Nodes are freed as the walk leaves them.
      if (c.size >= 3000) {
        EXPECT_LT(NodesInUse(), nodes_before);
      }
      // Only the pairs not taken are alive (the taken ones are gone already).
      EXPECT_EQ(census.live, 2 * long(it.len()));
      census.destroyed.clear();
    }
    EXPECT_EQ(census.destroyed, PairsLog(c.from_front, c.size - c.from_back));
    ExpectAllGone();
  }
}

TEST_F(BTreeDrop, EveryTakingPathHandsBackOwnership) {
  {
    Map m;
    Fill(m, 300);
    // Replacing a value returns the old one; the stored key stays and the new one
    // is destroyed.
    census.destroyed.clear();
    auto old = m.insert(Tracked(5), Tracked(-5));
    ASSERT_TRUE(old.is_some());
    EXPECT_EQ(old->value(), 1000005);
    EXPECT_EQ(census.destroyed, std::vector<int>{5});
    old.reset();
    EXPECT_EQ(census.live, 600);

    EXPECT_EQ(m.remove(Tracked(7))->value(), 1000007);
    auto kv = m.remove_entry(Tracked(8));
    EXPECT_EQ(kv->first.value(), 8);
    kv.reset();
    EXPECT_EQ(m.pop_first()->first.value(), 0);
    EXPECT_EQ(m.pop_last()->second.value(), 1000299);
    {
      auto e = m.entry(Tracked(9));
      EXPECT_EQ(e.occupied()->remove().value(), 1000009);
    }
    {
      // A vacant entry never used destroys its key with it.
      auto e = m.entry(Tracked(9));
      EXPECT_TRUE(e.is_vacant());
    }
    EXPECT_EQ(m.entry(Tracked(9)).or_insert(Tracked(99)).value(), 99);
    EXPECT_EQ(m.entry(Tracked(9)).occupied()->insert(Tracked(98)).value(), 99);
    EXPECT_EQ(m.len(), 300u - 5u + 1u);  // 9 came back
    EXPECT_EQ(census.live, 2 * long(m.len()));
    EXPECT_TRUE(Valid(m));

    // Moving a map moves ownership; assigning over a map destroys what it held.
    Map other(std::move(m));
    EXPECT_TRUE(m.is_empty());
    Map third;
    Fill(third, 50);
    third = std::move(other);
    EXPECT_EQ(third.len(), 296u);
    EXPECT_EQ(census.live, 2 * 296);

    // Consuming every pair leaves nothing to destroy.
    long n = 0;
    for (auto&& [k, v] : std::move(third).into_iter()) {
      EXPECT_EQ(v.value(), k.value() == 9 ? 98 : k.value() == 5 ? -5 : 1000000 + k.value());
      ++n;
    }
    EXPECT_EQ(n, 296);
  }
  ExpectAllGone();
}

TEST_F(BTreeDrop, ValuesStayWithTheirKeysWhileTheTreeIsReshaped) {
  // Keys and values are moved between nodes by splits, merges and steals: each value
  // must end up beside its own key, and nothing may be lost or duplicated.
  std::mt19937 rng(3);
  Map m;
  std::map<int, int> ref;
  for (int step = 0; step < 20000; ++step) {
    int k = int(rng() % 500);
    if (rng() % 2) {
      ref[k] = step;
      m.insert(Tracked(k), Tracked(step));
    } else {
      ref.erase(k);
      m.remove(Tracked(k));
    }
  }
  ASSERT_TRUE(Valid(m));
  ASSERT_EQ(m.len(), ref.size());
  auto it = ref.begin();
  for (auto [k, v] : m) {
    EXPECT_EQ(k.value(), it->first);
    EXPECT_EQ(v.value(), it->second);
    ++it;
  }
  EXPECT_EQ(census.live, 2 * long(ref.size()));
  // Pairs dropped by `retain` are destroyed at once.
  m.retain([](const Tracked& k, Tracked&) { return k.value() % 2 == 0; });
  ASSERT_TRUE(Valid(m));
  EXPECT_EQ(census.live, 2 * long(m.len()));
  for (const Tracked& k : m.keys()) EXPECT_EQ(k.value() % 2, 0);
  m.clear();
  ExpectAllGone();
}

// A key or value whose destructor may unwind: it panics when its value is
// `panic_on` (once), after counting itself as destroyed.
class Unwinding {
 public:
  static inline int panic_on = -1;
  explicit Unwinding(int v) : value_(v) { ++census.live; }
  Unwinding(Unwinding&& o) noexcept : value_(o.value_) {
    o.moved_from_ = true;
    ++census.live;
  }
  ~Unwinding() noexcept(false) {
    if (magic_ != ALIVE) ++census.double_destroyed;
    magic_ = 0;
    --census.live;
    if (moved_from_) return;
    census.destroyed.push_back(value_);
    if (value_ == panic_on) {
      panic_on = -1;
      ZORV_PANIC("destructor of {} unwinds", value_);
    }
  }
  int value() const { return value_; }
  friend bool operator==(const Unwinding& a, const Unwinding& b) { return a.value_ == b.value_; }
  friend auto operator<=>(const Unwinding& a, const Unwinding& b) { return a.value_ <=> b.value_; }

 private:
  static constexpr unsigned ALIVE = 0x600dcafe;
  int value_;
  bool moved_from_ = false;
  unsigned magic_ = ALIVE;
};
using UnwindingMap = zorv::BTreeMap<Unwinding, Unwinding, zorv::collections::btree::DefaultOrd, CountingAlloc>;

// When one destructor unwinds while the map gives up its pairs, every other pair is
// still destroyed (in ascending order, the value even when its key unwound), every
// node is freed, and the panic reaches the catcher.
TEST_F(BTreeDrop, UnwindingDestructorStillDestroysEveryPairAndFreesEveryNode) {
  enum Way { Clear, Destroy, DropIntoIter, MoveAssign };
  struct Case {
    const char* what;
    Way way;
    int panic_on;  // keys are 0..n-1, values 1000000 + key
    int taken;     // pairs taken from an IntoIter before it is dropped
  } cases[] = {
      {"clear, a key", Clear, 250, 0},
      {"clear, a value", Clear, 1000000 + 250, 0},
      {"clear, the first key", Clear, 0, 0},
      {"clear, the last value", Clear, 1000000 + 499, 0},
      {"map destroyed, a key", Destroy, 111, 0},
      {"map destroyed, a value", Destroy, 1000000 + 400, 0},
      {"IntoIter dropped part-way, a key", DropIntoIter, 300, 100},
      {"IntoIter dropped part-way, a value", DropIntoIter, 1000000 + 499, 20},
      {"map assigned over, a key", MoveAssign, 42, 0},
  };
  for (const Case& c : cases) {
    census = Census{};
    const int n = 500;
    Unwinding::panic_on = c.panic_on;
    auto r = zorv::panic::catch_unwind([&] {
      UnwindingMap m;
      for (int k = n; k-- > 0;) m.insert(Unwinding(k), Unwinding(1000000 + k));
      ASSERT_TRUE(Valid(m));
      census.destroyed.clear();
      switch (c.way) {
        case Clear:
          m.clear();
          break;
        case Destroy:
          break;
        case DropIntoIter: {
          auto it = std::move(m).into_iter();
          for (int i = 0; i < c.taken; ++i) (void)it.next();
          break;
        }
        case MoveAssign:
          m = UnwindingMap();
          break;
      }
    });
    EXPECT_TRUE(r.is_err()) << c.what;
    EXPECT_EQ(Unwinding::panic_on, -1) << c.what << ": the destructor did not run";
    std::vector<int> want;
    for (int k = 0; k < n; ++k) {
      // A pair taken out (a std::pair) destroys its value first.
      if (k < c.taken) want.insert(want.end(), {1000000 + k, k});
      else want.insert(want.end(), {k, 1000000 + k});
    }
    EXPECT_EQ(census.destroyed, want) << c.what;
    EXPECT_EQ(census.live, 0) << c.what;
    EXPECT_EQ(census.double_destroyed, 0) << c.what;
    EXPECT_EQ(NodesInUse(), 0u) << c.what;
    EXPECT_EQ(CountingAlloc::books().bad_frees, 0) << c.what;
  }
}
}  // namespace
