// Input shapes for the sorting tests (shared by the unstable and the stable sort):
// random and adversarial patterns of u64 keys, generated from a fixed seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zorv_test {

enum class Shape {
  Random,
  FewUnique,     // keys 0..3
  Sorted,
  Reversed,
  AllEqual,
  Sawtooth,      // ascending runs of a fixed period
  OrganPipe,     // ascending, then descending
  ReversedRuns,  // descending with runs of equal keys
  AlmostSorted,  // sorted with a few random swaps
  SortedTail,    // sorted, then a short random tail
};

inline const char* shape_name(Shape s) {
  switch (s) {
    case Shape::Random: return "random";
    case Shape::FewUnique: return "few_unique";
    case Shape::Sorted: return "sorted";
    case Shape::Reversed: return "reversed";
    case Shape::AllEqual: return "all_equal";
    case Shape::Sawtooth: return "sawtooth";
    case Shape::OrganPipe: return "organ_pipe";
    case Shape::ReversedRuns: return "reversed_runs";
    case Shape::AlmostSorted: return "almost_sorted";
    case Shape::SortedTail: return "sorted_tail";
  }
  return "?";
}

inline constexpr Shape ALL_SHAPES[] = {Shape::Random,   Shape::FewUnique,    Shape::Sorted,       Shape::Reversed,
                                       Shape::AllEqual, Shape::Sawtooth,     Shape::OrganPipe,    Shape::ReversedRuns,
                                       Shape::AlmostSorted, Shape::SortedTail};

inline std::vector<std::uint64_t> make_input(Shape shape, std::size_t n, std::mt19937_64& rng) {
  std::vector<std::uint64_t> v(n);
  switch (shape) {
    case Shape::Random:
      for (auto& x : v) x = rng();
      break;
    case Shape::FewUnique:
      for (auto& x : v) x = rng() % 4;
      break;
    case Shape::Sorted:
      for (std::size_t i = 0; i < n; ++i) v[i] = i;
      break;
    case Shape::Reversed:
      for (std::size_t i = 0; i < n; ++i) v[i] = n - i;
      break;
    case Shape::AllEqual:
      for (auto& x : v) x = 7;
      break;
    case Shape::Sawtooth: {
      std::size_t period = n / 7 + 1;
      for (std::size_t i = 0; i < n; ++i) v[i] = i % period;
      break;
    }
    case Shape::OrganPipe:
      for (std::size_t i = 0; i < n; ++i) v[i] = i < n / 2 ? i : n - i;
      break;
    case Shape::ReversedRuns:
      for (std::size_t i = 0; i < n; ++i) v[i] = (n - i) / 5;
      break;
    case Shape::AlmostSorted:
      for (std::size_t i = 0; i < n; ++i) v[i] = i;
      for (std::size_t k = 0; n > 1 && k < 3; ++k) std::swap(v[rng() % n], v[rng() % n]);
      break;
    case Shape::SortedTail:
      for (std::size_t i = 0; i < n; ++i) v[i] = i;
      for (std::size_t i = n - n / 20; i < n; ++i) v[i] = rng() % (n + 1);
      break;
  }
  return v;
}

// Lengths around every threshold of the sorts (insertion limit 20, minimum run 10,
// median-of-medians and shifting limit 50, block size 128) and some larger ones.
inline std::vector<std::size_t> test_lengths() {
  std::vector<std::size_t> lens;
  for (std::size_t n = 0; n <= 64; ++n) lens.push_back(n);
  for (std::size_t n : {99, 100, 101, 127, 128, 129, 255, 256, 257, 258, 383, 384, 385, 511, 512, 513, 1000, 1023,
                        1024, 1025, 4096, 10000})
    lens.push_back(n);
  return lens;
}

}  // namespace zorv_test
