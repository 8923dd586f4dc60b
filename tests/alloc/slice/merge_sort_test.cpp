// What only the stable sort promises: equal keys keep their input order through
// every merge, and its front doors. The cases it shares with the unstable sort are
// in tests/core/slice/sort_common_test.cpp.
#include "zorv/alloc/slice/merge_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/core/slice/sort_inputs.hpp"
#include "zorv/alloc/vec.hpp"

using namespace zorv_test;
namespace zs = zorv::slice;

namespace {

// A key with the position it had in the input: sorting by key alone must keep the
// tags of equal keys ascending.
struct Tagged {
  std::uint64_t key;
  std::size_t tag;
  bool operator==(const Tagged&) const = default;
};

std::vector<Tagged> tag(const std::vector<std::uint64_t>& keys) {
  std::vector<Tagged> out;
  for (std::size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i], i});
  return out;
}

std::vector<Tagged> stable_reference(std::vector<Tagged> v) {
  std::stable_sort(v.begin(), v.end(), [](const Tagged& a, const Tagged& b) { return a.key < b.key; });
  return v;
}

}  // namespace

TEST(MergeSort, MatchesStdStableSortOnEveryShapeAndLength) {
  std::mt19937_64 rng(0x57ab1e);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : test_lengths()) {
      std::vector<Tagged> v = tag(make_input(shape, n, rng));
      std::vector<Tagged> expected = stable_reference(v);
      zorv::sort_by_key(v, [](const Tagged& t) { return t.key; });
      ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n;
    }
  }
}

// Concatenated sorted runs of very different lengths over few keys: every merge mixes
// equal keys from both sides, and the run stack sees all of its merge rules.
TEST(MergeSort, StableAcrossMergesOfUnevenRuns) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint64_t> keys;
    std::size_t runs = 1 + rng() % 12;
    for (std::size_t r = 0; r < runs; ++r) {
      std::size_t len = (rng() % 3 == 0) ? 1 + rng() % 5 : 1 + rng() % 3000;
      std::vector<std::uint64_t> run(len);
      for (auto& k : run) k = rng() % 16;
      std::sort(run.begin(), run.end());
      if (rng() % 4 == 0) std::reverse(run.begin(), run.end());  // descending, with ties
      keys.insert(keys.end(), run.begin(), run.end());
    }
    std::vector<Tagged> v = tag(keys);
    std::vector<Tagged> expected = stable_reference(v);
    zs::sort_by(v, [](const Tagged& a, const Tagged& b) { return a.key <=> b.key; });
    ASSERT_EQ(v, expected) << "round " << round;
  }
}

// A descending run with equal neighbours is not strictly descending: it must not be
// reversed as one piece.
TEST(MergeSort, DescendingRunsWithTiesStayStable) {
  for (std::size_t n : {6, 20, 21, 40, 1000}) {
    std::vector<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = (n - i) / 2;
    std::vector<Tagged> v = tag(keys);
    std::vector<Tagged> expected = stable_reference(v);
    zorv::sort_by_key(v, [](const Tagged& t) { return t.key; });
    ASSERT_EQ(v, expected) << "n=" << n;
  }
}

TEST(MergeSort, SortsElementsWithNonTrivialMoves) {
  std::mt19937_64 rng(8);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : {0, 1, 2, 20, 21, 50, 300, 2000}) {
      std::vector<std::string> v;
      for (std::uint64_t k : make_input(shape, n, rng))
        v.push_back(std::to_string(k % 100) + std::string(20, '#') + std::to_string(v.size()));
      std::vector<std::string> expected = v;
      auto by_prefix = [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('#')) < b.substr(0, b.find('#'));
      };
      std::stable_sort(expected.begin(), expected.end(), by_prefix);
      zs::merge_sort(v.data(), v.size(), by_prefix);
      ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n;
    }
  }
}

TEST(MergeSort, FrontDoorsOnLibraryAndStandardRanges) {
  zorv::Vec<int> vec = {5, 3, 9, 1, 7, 3};
  zorv::sort(vec);
  EXPECT_EQ(vec, (zorv::Vec<int>{1, 3, 3, 5, 7, 9}));
  zs::sort_by(vec.as_slice(), [](int a, int b) { return b <=> a; });
  EXPECT_EQ(vec, (zorv::Vec<int>{9, 7, 5, 3, 3, 1}));

  std::vector<double> d = {2.5, -1.0, 0.0, 3.0};
  zs::sort(std::span<double>(d));
  EXPECT_EQ(d, (std::vector<double>{-1.0, 0.0, 2.5, 3.0}));

  // The unstable forms come along with this header.
  zorv::sort_unstable(vec);
  EXPECT_EQ(vec, (zorv::Vec<int>{1, 3, 3, 5, 7, 9}));
}
