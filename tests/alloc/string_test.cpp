// The growable UTF-8 string: its buffer grows as bytes.
#include <gtest/gtest.h>

#include "zorv/alloc/string.hpp"

TEST(String, GrowsAsBytes) {
  zorv::String s;
  s.push(U'é');
  EXPECT_EQ(s.capacity(), 8u);
  s.push_str("abcdefgh");
  EXPECT_EQ(s.len(), 10u);
  EXPECT_EQ(s.capacity(), 16u);
  EXPECT_EQ(s, "éabcdefgh");
}
