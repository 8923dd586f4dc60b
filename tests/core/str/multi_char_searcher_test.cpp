// The searcher for a set or predicate of characters on truncated text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;

// A view over bytes that are not UTF-8 (a truncated sequence at the end) is never
// read past its end.
TEST(MultiCharEqSearcher, TruncatedTextIsNotReadPastItsEnd) {
  const char bytes[] = {'a', '\xF0', '\x9F'};
  Str h(bytes, 3);
  auto any = [](char32_t) { return false; };
  std::vector<SearchStep> fw = steps(CharPredicateSearcher<decltype(any)>(h, any), false);
  std::vector<SearchStep> bw = steps(CharPredicateSearcher<decltype(any)>(h, any), true);
  EXPECT_EQ(fw, (std::vector<SearchStep>{R(0, 1), R(1, 3), DONE}));
  EXPECT_EQ(bw.back(), DONE);
  EXPECT_EQ(bw.front().end, 3u);
}

}  // namespace
