// What only the unstable sort does: its front doors, the heapsort fallback, the
// partition, the pivot choice and McIlroy's adversary. The cases it shares with the
// merge sort are in sort_common_test.cpp.
#include "zorv/core/slice/sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <random>
#include <span>
#include <vector>

#include "tests/core/slice/sort_inputs.hpp"
#include "zorv/alloc/vec.hpp"

using namespace zorv_test;
namespace zs = zorv::slice;

namespace {

double n_log2_n(std::size_t n) { return double(n) * std::log2(double(n)); }

}  // namespace
TEST(SortUnstable, FrontDoorsOnLibraryAndStandardRanges) {
  zorv::Vec<int> vec = {5, 3, 9, 1, 7};
  zs::sort_unstable(vec);
  EXPECT_EQ(vec, (zorv::Vec<int>{1, 3, 5, 7, 9}));

  int raw[] = {4, 2, 8, 6};
  zs::sort_unstable(zorv::Slice<int>(raw));
  EXPECT_EQ(std::vector<int>(raw, raw + 4), (std::vector<int>{2, 4, 6, 8}));

  std::vector<int> sv = {3, 1, 2, 5, 4};
  zs::sort_unstable_by(std::span<int>(sv), [](int a, int b) { return b <=> a; });
  EXPECT_EQ(sv, (std::vector<int>{5, 4, 3, 2, 1}));

  // A memcmp-style int result works as well.
  zs::sort_unstable_by(sv, [](int a, int b) { return a - b; });
  EXPECT_EQ(sv, (std::vector<int>{1, 2, 3, 4, 5}));

  std::vector<std::pair<int, char>> pairs = {{3, 'a'}, {1, 'b'}, {2, 'c'}};
  zorv::sort_unstable_by_key(pairs, [](const auto& p) { return -p.first; });
  EXPECT_EQ(pairs, (std::vector<std::pair<int, char>>{{3, 'a'}, {2, 'c'}, {1, 'b'}}));

  // A sub-range sorts only its own elements.
  std::vector<int> part = {9, 8, 7, 6, 5, 4};
  zs::sort_unstable(std::span<int>(part).subspan(1, 4));
  EXPECT_EQ(part, (std::vector<int>{9, 5, 6, 7, 8, 4}));
}

TEST(SortUnstable, HeapsortFallbackSortsAlone) {
  std::mt19937_64 rng(11);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : {0, 1, 2, 3, 17, 64, 1000}) {
      std::vector<std::uint64_t> v = make_input(shape, n, rng);
      std::vector<std::uint64_t> expected = v;
      std::sort(expected.begin(), expected.end());
      std::less<std::uint64_t> less;
      zs::internal::heapsort(v.data(), v.size(), less);
      ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n;
    }
  }
}

TEST(SortUnstable, PartitionSplitsAroundThePivot) {
  std::mt19937_64 rng(3);
  std::less<std::uint64_t> less;
  for (std::size_t n : {1, 2, 10, 127, 128, 129, 256, 257, 300, 1000, 5000}) {
    for (int round = 0; round < 10; ++round) {
      std::vector<std::uint64_t> v = make_input(round % 2 ? Shape::FewUnique : Shape::Random, n, rng);
      std::vector<std::uint64_t> before = v;
      std::size_t pivot_index = rng() % n;
      std::uint64_t pivot = v[pivot_index];
      zs::internal::PartitionResult res = zs::internal::partition(v.data(), n, pivot_index, less);
      ASSERT_LT(res.mid, n);
      EXPECT_EQ(v[res.mid], pivot);
      for (std::size_t i = 0; i < res.mid; ++i) ASSERT_LT(v[i], pivot) << "n=" << n << " i=" << i;
      for (std::size_t i = res.mid + 1; i < n; ++i) ASSERT_GE(v[i], pivot) << "n=" << n << " i=" << i;
      std::sort(before.begin(), before.end());
      std::sort(v.begin(), v.end());
      ASSERT_EQ(v, before);
    }
  }
}

TEST(SortUnstable, PickPivotReversesADescendingSlice) {
  std::mt19937_64 rng(1);
  std::vector<std::uint64_t> v = make_input(Shape::Reversed, 10000, rng);
  std::less<std::uint64_t> less;
  zs::internal::PivotChoice c = zs::internal::pick_pivot(v.data(), v.size(), less);
  EXPECT_TRUE(c.likely_sorted);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  // The pivot index follows its element into the reversed slice: it is the median.
  EXPECT_EQ(v[c.pivot], v[v.size() / 2 - 1]);

  std::vector<std::uint64_t> sorted = make_input(Shape::Sorted, 10000, rng);
  c = zs::internal::pick_pivot(sorted.data(), sorted.size(), less);
  EXPECT_TRUE(c.likely_sorted);
  EXPECT_EQ(c.pivot, 5000u);
}
// McIlroy's adversary: the comparison decides the values of elements ("gas") lazily,
// so that whatever the pivot is, it ends up near the minimum. A quicksort without a
// worst-case fallback takes quadratic time on it.
TEST(SortUnstable, WorstCaseAdversaryStaysNLogN) {
  const std::size_t n = 20000;
  std::vector<std::size_t> value(n);
  const std::size_t gas = n;
  std::size_t nsolid = 0, candidate = 0, count = 0;
  for (auto& x : value) x = gas;
  std::vector<std::size_t> ptr(n);
  for (std::size_t i = 0; i < n; ++i) ptr[i] = i;
  auto freeze = [&](std::size_t x) { value[x] = nsolid++; };
  auto less = [&](std::size_t x, std::size_t y) {
    ++count;
    if (value[x] == gas && value[y] == gas) {
      if (x == candidate)
        freeze(x);
      else
        freeze(y);
    }
    if (value[x] == gas)
      candidate = x;
    else if (value[y] == gas)
      candidate = y;
    return value[x] < value[y];
  };
  zs::quicksort(ptr.data(), n, less);
  EXPECT_LE(double(count), 4.0 * n_log2_n(n));
  for (std::size_t i = 1; i < n; ++i) ASSERT_LE(value[ptr[i - 1]], value[ptr[i]]);
}
