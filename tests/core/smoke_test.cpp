/*
 * Checks literal text, default integer formatting and right-aligned padding together.
 */
#include <gtest/gtest.h>

#include "zorv/alloc/fmt.hpp"

TEST(Smoke, FormatsText) {
  zorv::String s = zorv::format("a{}b{:>8}c", 7, -42);
  EXPECT_EQ(std::string_view(s), "a7b     -42c");
}
