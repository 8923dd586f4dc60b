// Ownership in the ordered map: every key and value destroyed exactly once and every
// node freed exactly once, on each way a map gives up its contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "tests/alloc/btree/btree_test_util.hpp"
#include "zorv/alloc/collections/btree/map.hpp"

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

}  // namespace
