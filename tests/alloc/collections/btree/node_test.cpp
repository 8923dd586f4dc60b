// The shape of the ordered map's tree: where full nodes split, how removals merge,
// steal and drop levels, and that the tree stays well formed throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "tests/alloc/collections/btree/test_util.hpp"
#include "zorv/alloc/collections/btree/map.hpp"

namespace {

using zorv::u64;
using zorv::usize;
using Map = zorv::BTreeMap<u64, u64>;
using Keys = std::vector<u64>;
using btree_test::ChildKeys;
using btree_test::ChildLens;
using btree_test::NodeKeys;
using btree_test::Valid;

TEST(BTreeShape, EmptyMapHasNoNodeAndTheFirstInsertMakesOneLeaf) {
  Map m;
  EXPECT_EQ(m.root_node().node, nullptr);
  EXPECT_TRUE(Valid(m));
  m.insert(1, 1);
  ASSERT_NE(m.root_node().node, nullptr);
  EXPECT_EQ(m.root_node().height, 0u);
  EXPECT_EQ(NodeKeys(m.root_node()), Keys{1});
  // Removing the last pair keeps the (empty) root leaf until the map is cleared.
  EXPECT_EQ(m.remove(1), zorv::Option<u64>(zorv::Some(u64(1))));
  ASSERT_NE(m.root_node().node, nullptr);
  EXPECT_EQ(m.root_node().len(), 0u);
  EXPECT_TRUE(m.is_empty());
  EXPECT_TRUE(Valid(m));
  m.clear();
  EXPECT_EQ(m.root_node().node, nullptr);
}

TEST(BTreeShape, AscendingZeroToElevenSplitsTheRootOnceAtKeySix) {
  Map m;
  for (u64 k = 0; k <= 11; ++k) m.insert(k, k);
  auto root = m.root_node();
  EXPECT_EQ(root.height, 1u);
  EXPECT_EQ(NodeKeys(root), Keys{6});
  EXPECT_EQ(ChildKeys(root), (std::vector<Keys>{{0, 1, 2, 3, 4, 5}, {7, 8, 9, 10, 11}}));
  EXPECT_TRUE(Valid(m));
}

// Splitting a full node for an insertion at each edge index: the pair that moves up
// (an index into the 11 pairs before the insertion), the sizes of the two halves
// afterwards, and where the new pair lands.
struct SplitCase {
  usize edge;
  usize middle;
  usize left_len;
  usize right_len;
  bool new_left;
  usize new_idx;
};
constexpr SplitCase kSplits[] = {
    {0, 4, 5, 6, true, 0},   {1, 4, 5, 6, true, 1},   {2, 4, 5, 6, true, 2},  {3, 4, 5, 6, true, 3},
    {4, 4, 5, 6, true, 4},   {5, 5, 6, 5, true, 5},   {6, 5, 5, 6, false, 0}, {7, 6, 6, 5, false, 0},
    {8, 6, 6, 5, false, 1},  {9, 6, 6, 5, false, 2},  {10, 6, 6, 5, false, 3}, {11, 6, 6, 5, false, 4},
};

TEST(BTreeShape, FullLeafSplitsAtTheTablePointForEveryEdge) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge);
    Map m;
    Keys old;
    for (u64 i = 1; i <= 11; ++i) {
      m.insert(10 * i, 0);
      old.push_back(10 * i);
    }
    ASSERT_EQ(m.root_node().len(), 11u);
    u64 added = 10 * c.edge + 5;  // lands at edge `c.edge` of the full leaf
    m.insert(added, 0);
    auto root = m.root_node();
    ASSERT_EQ(root.height, 1u);
    EXPECT_EQ(NodeKeys(root), Keys{old[c.middle]});
    EXPECT_EQ(ChildLens(root), (std::vector<usize>{c.left_len, c.right_len}));
    EXPECT_EQ(root.child(c.new_left ? 0 : 1).key(c.new_idx), added);
    EXPECT_TRUE(Valid(m));
  }
}

// A two-level tree whose root is full: ascending keys 1000, 1010, ... until the root
// holds 11 pairs (its last leaf has just split, so it holds 5).
Map FullRootTree() {
  Map m;
  for (u64 k = 1000; !(m.root_node().height == 1 && m.root_node().len() == 11); k += 10) m.insert(k, 0);
  return m;
}

TEST(BTreeShape, FullInternalNodeSplitsAtTheTablePointForEveryEdge) {
  for (const SplitCase& c : kSplits) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge);
    Map m = FullRootTree();
    ASSERT_TRUE(Valid(m));
    Keys old_root = NodeKeys(m.root_node());
    // Fill the leaf under edge `c.edge` to 11 pairs, then add one more to it: its
    // middle pair goes up into the full root at that edge.
    auto leaf = m.root_node().child(c.edge);
    u64 first = leaf.key(0);
    u64 extra = 1;
    while (m.root_node().child(c.edge).len() < 11) m.insert(first + extra++, 0);
    ASSERT_EQ(m.root_node().height, 1u);
    Keys before_root = NodeKeys(m.root_node());
    m.insert(first + extra, 0);

    auto root = m.root_node();
    ASSERT_EQ(root.height, 2u);
    EXPECT_EQ(NodeKeys(root), Keys{old_root[c.middle]});
    EXPECT_EQ(ChildLens(root), (std::vector<usize>{c.left_len, c.right_len}));
    // The pair pushed up from the leaf is the internal key not in the old root.
    std::set<u64> now;
    for (const Keys& ks : ChildKeys(root))
      for (u64 k : ks) now.insert(k);
    for (u64 k : before_root) now.erase(k);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(root.child(c.new_left ? 0 : 1).key(c.new_idx), *now.begin());
    EXPECT_TRUE(Valid(m));
    EXPECT_EQ(m.len(), m.iter().len());
  }
}

// Removals from the tree [0 10 20 30 40 50] 60 [70 80 90 100 110] after extra
// insertions; the result is either a single leaf or a root with two leaves.
struct RemovalCase {
  const char* name;
  Keys extra;
  Keys removals;
  Keys root;
  std::vector<Keys> children;
};

TEST(BTreeShape, RemovalMergesStealsAndDropsLevels) {
  const RemovalCase cases[] = {
      // Right leaf drops to 4 with a left sibling of 6: 6 + 1 + 4 = 11 pairs fit one
      // node, so they merge and the emptied root level goes.
      {"merge into left sibling of 6", {}, {110}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {}},
      {"merge into left sibling of 5", {}, {0, 110}, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {}},
      {"steal from left sibling of 7",
       {1},
       {110},
       {50},
       {{0, 1, 10, 20, 30, 40}, {60, 70, 80, 90, 100}}},
      {"first child merges with its right sibling", {}, {0, 10}, {20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, {}},
      {"first child steals from right sibling of 7",
       {71, 72},
       {0, 10},
       {70},
       {{20, 30, 40, 50, 60}, {71, 72, 80, 90, 100, 110}}},
      {"internal pair replaced by its predecessor", {}, {60}, {50}, {{0, 10, 20, 30, 40}, {70, 80, 90, 100, 110}}},
      // Taking the predecessor 50 underfills its leaf, which merges with the pair
      // being removed (60) pulled down into it: 60 is found again there.
      {"predecessor's leaf merges over the removed pair", {}, {0, 60}, {10, 20, 30, 40, 50, 70, 80, 90, 100, 110}, {}},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Map m;
    for (u64 k = 0; k <= 110; k += 10) m.insert(k, k + 1);
    for (u64 k : c.extra) m.insert(k, k + 1);
    for (u64 k : c.removals) ASSERT_EQ(m.remove(k), zorv::Option<u64>(zorv::Some(k + 1)));
    ASSERT_TRUE(Valid(m));
    auto root = m.root_node();
    EXPECT_EQ(NodeKeys(root), c.root);
    EXPECT_EQ(root.height, c.children.empty() ? 0u : 1u);
    EXPECT_EQ(ChildKeys(root), c.children);
    // Every remaining value still belongs to its key.
    for (auto [k, v] : m) EXPECT_EQ(v, k + 1);
  }
}

TEST(BTreeShape, RemovingEverythingFromADeepTreeCollapsesItLevelByLevel) {
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    Map m;
    Keys keys;
    for (u64 k = 0; k < 3000; ++k) keys.push_back(k);
    for (u64 k : keys) m.insert(k, ~k);
    ASSERT_GE(m.root_node().height, 3u);
    ASSERT_TRUE(Valid(m));
    if (order == 1) std::reverse(keys.begin(), keys.end());
    if (order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937_64(7));
    usize height = m.root_node().height;
    for (usize i = 0; i < keys.size(); ++i) {
      ASSERT_EQ(m.remove(keys[i]), zorv::Option<u64>(zorv::Some(~keys[i])));
      ASSERT_LE(m.root_node().height, height);
      height = m.root_node().height;
      if (i % 7 == 0) {
        ASSERT_TRUE(Valid(m)) << "after removing " << i + 1;
      }
    }
    EXPECT_TRUE(Valid(m));
    EXPECT_EQ(m.root_node().height, 0u);
    EXPECT_EQ(m.root_node().len(), 0u);
    EXPECT_EQ(m.len(), 0u);
  }
}

}  // namespace
