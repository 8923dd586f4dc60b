// The vector's own members: the sort members forward to the slice sorts.
#include <gtest/gtest.h>

#include <memory>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/std/panic.hpp"

using zorv::Vec;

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

