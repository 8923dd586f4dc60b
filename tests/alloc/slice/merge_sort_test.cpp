#include "zorv/alloc/slice/merge_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <random>
#include <span>
#include <stdexcept>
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

double n_log2_n(std::size_t n) { return double(n) * std::log2(double(n)); }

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

TEST(MergeSort, ComparisonCountsStayWithinBounds) {
  std::mt19937_64 rng(123);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : {1000, 10000, 100000}) {
      std::vector<std::uint64_t> v = make_input(shape, n, rng);
      std::size_t count = 0;
      zs::merge_sort(v.data(), v.size(), [&](std::uint64_t a, std::uint64_t b) {
        ++count;
        return a < b;
      });
      ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
      EXPECT_LE(double(count), 1.1 * n_log2_n(n)) << shape_name(shape) << " n=" << n;
      // One pass over already ordered input: a strictly descending run is reversed.
      if (shape == Shape::Sorted || shape == Shape::Reversed || shape == Shape::AllEqual)
        EXPECT_LT(count, n) << shape_name(shape) << " n=" << n;
    }
  }
}

TEST(MergeSort, InconsistentComparisonKeepsEveryElement) {
  std::mt19937_64 rng(43);
  for (std::size_t n : {5, 20, 21, 30, 100, 1000, 10000}) {
    for (int mode = 0; mode < 3; ++mode) {
      std::vector<std::uint64_t> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = i;
      std::shuffle(v.begin(), v.end(), rng);
      std::mt19937 coin(unsigned(n * 3 + mode));
      auto chaos = [&](std::uint64_t a, std::uint64_t b) {
        switch (mode) {
          case 0: return bool(coin() & 1);
          case 1: return true;
          default: return a <= b;
        }
      };
      zs::merge_sort(v.data(), n, chaos);
      std::sort(v.begin(), v.end());
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], i) << "n=" << n << " mode=" << mode;
    }
  }
}

// A comparison that unwinds midway (here a C++ exception; a panic takes the same
// destructors) leaves every element in the slice exactly once and frees the buffer.
TEST(MergeSort, UnwindingComparisonLeavesAPermutation) {
  std::mt19937_64 rng(6);
  for (Shape shape : {Shape::Random, Shape::FewUnique, Shape::Sawtooth, Shape::Reversed}) {
    for (std::size_t n : {2, 15, 21, 60, 200, 1000, 5000}) {
      for (std::size_t stop : {std::size_t(0), std::size_t(1), n / 2, n, 3 * n}) {
        std::vector<std::string> v;
        for (std::uint64_t k : make_input(shape, n, rng)) v.push_back(std::string(24, 'k') + std::to_string(k));
        std::vector<std::string> expected = v;
        std::sort(expected.begin(), expected.end());
        std::size_t count = 0;
        auto less = [&](const std::string& a, const std::string& b) {
          if (count++ == stop) throw std::runtime_error("comparison failed");
          return a < b;
        };
        try {
          zs::merge_sort(v.data(), v.size(), less);
        } catch (const std::runtime_error&) {
        }
        std::sort(v.begin(), v.end());
        ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n << " stop=" << stop;
      }
    }
  }
}
