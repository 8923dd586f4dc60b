// Hash tables with the library's keyed hash: the user guide's example.
#include <unordered_map>

#include "zorv/prelude.hpp"
#include "zorv/std/collections/hash/map.hpp"

// A program's own key type: equality, and a `hash` member that feeds the same fields.
struct Point {
  int x, y;
  friend bool operator==(const Point&, const Point&) = default;
  template <zorv::hash::Hasher H>
  void hash(H& state) const {
    zorv::hash::hash(x, state);
    zorv::hash::hash(y, state);
  }
};

int run() {
  // Each table draws its own keys (from this thread's random pair).
  std::unordered_map<zorv::String, int, zorv::hash::StdHash<zorv::String>> counts;
  for (zorv::Str word : {"apple", "pear", "apple"}) counts[zorv::String::from(word)] += 1;
  zorv::println("apple: {}, pear: {}", counts.at(zorv::String::from("apple")), counts.at(zorv::String::from("pear")));

  std::unordered_map<Point, zorv::Str, zorv::hash::StdHash<Point>> names;
  names[Point{0, 0}] = "origin";
  zorv::println("{}", names.at(Point{0, 0}));

  zorv::hash::DefaultHasher fixed;  // keys 0 and 0: the same digest in every run
  zorv::hash::hash(zorv::Str("apple"), fixed);
  zorv::println("fixed: {:#x}", fixed.finish());

  zorv::hash::RandomState keyed;  // random keys: a different digest in every run
  zorv::println("keyed: {:#x}", keyed.hash_one(zorv::Str("apple")));
  return 0;
}
ZORV_MAIN(run)
