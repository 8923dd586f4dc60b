// The vector's own members: the sort members forward to the slice sorts; clone.
#include <gtest/gtest.h>

#include <memory>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/std/panic.hpp"

using zorv::Vec;

// Covers sorting and cloning of the vector. Sorting runs one vector through a chain of calls, each
// starting from the order the last one left. Cloning is checked for independent buffers and for
// cleanup after a panic: the element types keep static counts of live objects and of duplications
// still allowed, and the tests set the allowance, catch the panic and compare the live count.
// Since those counters are shared, each test must restore the allowance it lowers.
TEST(Vec, SortMembersForwardToTheSlicesSorts) {
  Vec<int> v{5, 3, 9, 1, 3};
  v.sort();
  EXPECT_EQ(v, (Vec<int>{1, 3, 3, 5, 9}));
  v.sort_unstable_by([](int a, int b) { return b <=> a; });
  EXPECT_EQ(v, (Vec<int>{9, 5, 3, 3, 1}));
  v.sort_by_key([](int a) { return a % 3; });  // stable: 9 3 3 | 1 | 5
  EXPECT_EQ(v, (Vec<int>{9, 3, 3, 1, 5}));
  v.sort_unstable_by_key([](int a) { return -a; });
  EXPECT_EQ(v, (Vec<int>{9, 5, 3, 3, 1}));
  v.sort_by([](int a, int b) { return a <=> b; });
  v.sort_unstable();
  EXPECT_EQ(v, (Vec<int>{1, 3, 3, 5, 9}));
}

namespace {
// Counts live objects; its clone panics when asked to.
struct Counted {
  static inline int live = 0;
  // Goes down with each clone, and the clone that finds it at 0 panics: set to 3, three succeed
  // and the fourth fails. The large start value keeps the panic out of the way.
  static inline int clones_left = 1 << 30;
  int v;
  explicit Counted(int x) : v(x) { ++live; }
  // A moved-from object is still destroyed and counted down, so the new one must be counted up.
  Counted(Counted&& o) noexcept : v(o.v) { ++live; }
  Counted(const Counted&) = delete;
  ~Counted() { --live; }
  Counted clone() const {
    if (clones_left-- == 0) ZORV_PANIC("clone refused");
    return Counted(v);
  }
};
// Copy-constructible; its copy panics when asked to.
struct PanickyCopy {
  static inline int live = 0;
  static inline int copies_left = 1 << 30;
  int v;
  explicit PanickyCopy(int x) : v(x) { ++live; }
  PanickyCopy(const PanickyCopy& o) : v(o.v) {
    // Comes before the increment because an object whose constructor does not complete gets no
    // destructor call, and live would stay one too high.
    if (copies_left-- == 0) ZORV_PANIC("copy refused");
    ++live;
  }
  ~PanickyCopy() { --live; }
};
template <class V>
concept CanClone = requires(const V& v) { v.clone(); };
}  // namespace

TEST(Vec, CloneCopiesEachElementThroughItsOwnClone) {
  // Strings have no copy constructor: each is cloned into a buffer of its own.
  Vec<zorv::String> words;
  for (const char* w : {"alpha", "", "gamma delta"}) words.push(zorv::String::from(zorv::Str(w)));
  Vec<zorv::String> copy = words.clone();
  ASSERT_EQ(copy.len(), 3u);
  EXPECT_EQ(copy.capacity(), 3u);
  for (zorv::usize i = 0; i < 3; ++i) {
    EXPECT_EQ(copy[i], words[i]);
    // An empty string need not have a buffer of its own, so addresses are compared only for the
    // others.
    if (!words[i].is_empty()) EXPECT_NE(copy[i].as_str().data(), words[i].as_str().data());
  }
  copy[0].push_str("!");
  EXPECT_EQ(words[0], zorv::Str("alpha"));

  Vec<Vec<zorv::String>> nested;
  nested.push(words.clone());
  nested.push(Vec<zorv::String>());
  Vec<Vec<zorv::String>> nested_copy = nested.clone();
  EXPECT_EQ(nested_copy[0], words);
  EXPECT_TRUE(nested_copy[1].is_empty());

  Vec<int> plain{1, 2, 3};
  EXPECT_EQ(plain.clone(), plain);  // copy-constructible elements are copied
  static_assert(CanClone<Vec<Counted>>);
  static_assert(!CanClone<Vec<std::unique_ptr<int>>>);
}

TEST(Vec, CloneThatPanicsMidwayDestroysOnlyTheMadeCopies) {
  {
    Vec<Counted> v;
    for (int i = 0; i < 5; ++i) v.push(Counted(i));
    ASSERT_EQ(Counted::live, 5);
    Counted::clones_left = 3;
    auto r = zorv::panic::catch_unwind([&] { (void)v.clone(); });
    Counted::clones_left = 1 << 30;
    EXPECT_TRUE(r.is_err());
    EXPECT_EQ(Counted::live, 5);  // the three copies made are gone, nothing else
    Vec<Counted> ok = v.clone();
    EXPECT_EQ(ok[4].v, 4);
  }
  EXPECT_EQ(Counted::live, 0);
  // The same through copy constructors, for clone and extend_from_slice.
  for (bool extend : {false, true}) {
    {
      Vec<PanickyCopy> v;
      for (int i = 0; i < 5; ++i) v.emplace(i);
      // Set after v is filled, so copies made while filling cannot use up the allowance.
      PanickyCopy::copies_left = 2;
      auto r = zorv::panic::catch_unwind([&] {
        if (extend) {
          // Declared inside the closure so that unwinding destroys it with the copies it holds,
          // leaving just the five in v.
          Vec<PanickyCopy> w;
          w.extend_from_slice(v.as_slice());
        } else {
          (void)v.clone();
        }
      });
      PanickyCopy::copies_left = 1 << 30;
      EXPECT_TRUE(r.is_err());
      EXPECT_EQ(PanickyCopy::live, 5) << extend;
    }
    EXPECT_EQ(PanickyCopy::live, 0) << extend;
  }
}
