// The cases both sorts must pass, written once and run for each: the unstable
// quicksort (zorv/core/slice/sort.hpp) and the stable merge sort
// (zorv/alloc/slice/merge_sort.hpp). What only one of them promises (stability,
// the heapsort fallback, the partition, the adversary) stays in sort_test.cpp and
// tests/alloc/slice/merge_sort_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/core/slice/sort_inputs.hpp"
#include "zorv/alloc/slice/merge_sort.hpp"
#include "zorv/core/slice/sort.hpp"

using namespace zorv_test;
namespace zs = zorv::slice;

namespace {

double n_log2_n(std::size_t n) { return double(n) * std::log2(double(n)); }

// Each sort as the typed tests see it: the front door on a whole range, the raw
// entry taking a comparison, and the bounds on comparisons it promises.
struct Unstable {
  static constexpr const char* NAME = "sort_unstable";
  static constexpr std::uint64_t SEED = 0x5eed;
  // At most this many times n log2 n comparisons on any input.
  static constexpr double COMPARISONS_PER_N_LOG_N = 2.0;
  template <class T>
  static void sort(std::vector<T>& v) {
    zorv::sort_unstable(v);
  }
  template <class T, class Less>
  static void sort_by_less(T* v, std::size_t n, Less&& less) {
    zs::quicksort(v, n, less);
  }
  // Ascending, descending and constant inputs are recognised in linear time.
  static bool linear_on_ordered_input(std::size_t count, std::size_t n) { return count <= 3 * n; }
};

struct Stable {
  static constexpr const char* NAME = "merge_sort";
  static constexpr std::uint64_t SEED = 0x57ab1e;
  static constexpr double COMPARISONS_PER_N_LOG_N = 1.1;
  template <class T>
  static void sort(std::vector<T>& v) {
    zorv::sort(v);
  }
  template <class T, class Less>
  static void sort_by_less(T* v, std::size_t n, Less&& less) {
    zs::merge_sort(v, n, less);
  }
  // One pass over already ordered input: a strictly descending run is reversed.
  static bool linear_on_ordered_input(std::size_t count, std::size_t n) { return count < n; }
};

template <class S>
class BothSorts : public testing::Test {};
using Sorts = testing::Types<Unstable, Stable>;
class SortNames {
 public:
  template <class S>
  static std::string GetName(int) {
    return S::NAME;
  }
};
TYPED_TEST_SUITE(BothSorts, Sorts, SortNames);

TYPED_TEST(BothSorts, MatchesStdSortOnEveryShapeAndLength) {
  std::mt19937_64 rng(TypeParam::SEED);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : test_lengths()) {
      std::vector<std::uint64_t> v = make_input(shape, n, rng);
      std::vector<std::uint64_t> expected = v;
      std::sort(expected.begin(), expected.end());
      TypeParam::sort(v);
      ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n;
    }
  }
}

// Strings are moved one by one (never as bytes): a sort that loses or doubles an
// element on one of its move paths shows here.
TYPED_TEST(BothSorts, SortsElementsWithNonTrivialMoves) {
  std::mt19937_64 rng(TypeParam::SEED + 7);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : {0, 1, 2, 20, 21, 50, 300, 2000}) {
      std::vector<std::string> v;
      for (std::uint64_t k : make_input(shape, n, rng)) v.push_back(std::string(20, 'x') + std::to_string(k % 1000));
      std::vector<std::string> expected = v;
      std::sort(expected.begin(), expected.end());
      TypeParam::sort(v);
      ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n;
    }
  }
}

TYPED_TEST(BothSorts, ComparisonCountsStayWithinBounds) {
  std::mt19937_64 rng(TypeParam::SEED + 99);
  for (Shape shape : ALL_SHAPES) {
    for (std::size_t n : {1000, 10000, 100000}) {
      std::vector<std::uint64_t> v = make_input(shape, n, rng);
      std::size_t count = 0;
      TypeParam::sort_by_less(v.data(), v.size(), [&](std::uint64_t a, std::uint64_t b) {
        ++count;
        return a < b;
      });
      ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
      EXPECT_LE(double(count), TypeParam::COMPARISONS_PER_N_LOG_N * n_log2_n(n)) << shape_name(shape) << " n=" << n;
      if (shape == Shape::Sorted || shape == Shape::Reversed || shape == Shape::AllEqual)
        EXPECT_TRUE(TypeParam::linear_on_ordered_input(count, n)) << shape_name(shape) << " n=" << n << " count=" << count;
    }
  }
}

// A comparison that is not a strict weak order may give any order, but every element
// is still there exactly once.
TYPED_TEST(BothSorts, InconsistentComparisonKeepsEveryElement) {
  std::mt19937_64 rng(TypeParam::SEED + 42);
  for (std::size_t n : {5, 20, 21, 30, 49, 50, 51, 100, 128, 300, 1000, 10000}) {
    for (int mode = 0; mode < 3; ++mode) {
      std::vector<std::uint64_t> v(n);
      for (std::size_t i = 0; i < n; ++i) v[i] = i;
      std::shuffle(v.begin(), v.end(), rng);
      std::mt19937 coin(unsigned(n * 3 + mode));
      auto chaos = [&](std::uint64_t a, std::uint64_t b) {
        switch (mode) {
          case 0: return bool(coin() & 1);  // random answers
          case 1: return true;              // everything is less than everything
          default: return a <= b;           // not irreflexive
        }
      };
      TypeParam::sort_by_less(v.data(), n, chaos);
      std::sort(v.begin(), v.end());
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], i) << "n=" << n << " mode=" << mode;
    }
  }
}

// A comparison that unwinds midway (here a C++ exception; a panic takes the same
// destructors) leaves every element in the slice exactly once (and the merge sort
// frees its buffer: the sanitizer build checks for the leak).
TYPED_TEST(BothSorts, UnwindingComparisonLeavesAPermutation) {
  std::mt19937_64 rng(TypeParam::SEED + 5);
  for (Shape shape : {Shape::Random, Shape::FewUnique, Shape::Sorted, Shape::Sawtooth, Shape::Reversed}) {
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
          TypeParam::sort_by_less(v.data(), v.size(), less);
        } catch (const std::runtime_error&) {
        }
        std::sort(v.begin(), v.end());
        ASSERT_EQ(v, expected) << shape_name(shape) << " n=" << n << " stop=" << stop;
      }
    }
  }
}

}  // namespace
