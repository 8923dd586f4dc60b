// The substring searcher (Two-Way, and the empty needle): its steps in both
// directions on the cases that matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;

TEST(StrSearcher, StepsOfTheCasesThatMatter) {
  struct Case {
    const char* haystack;
    const char* needle;
    std::vector<SearchStep> forward, backward;
  };
  const Case cases[] = {
      // The empty needle matches at every boundary, never inside 'é'.
      {"a\xC3\xA9", "", {M(0, 0), R(0, 1), M(1, 1), R(1, 3), M(3, 3), DONE},
       {M(3, 3), R(1, 3), M(1, 1), R(0, 1), M(0, 0), DONE}},
      {"", "", {M(0, 0), DONE}, {M(0, 0), DONE}},
      // Matches do not overlap; each direction takes its own.
      {"aaaa", "aa", {M(0, 2), M(2, 4), DONE}, {M(2, 4), M(0, 2), DONE}},
      {"aaa", "aa", {M(0, 2), R(2, 3), DONE}, {M(1, 3), R(0, 1), DONE}},
      // A needle longer than the haystack: one reject over all of it.
      {"abc", "abcd", {R(0, 3), DONE}, {R(0, 3), DONE}},
      {"", "a", {DONE}, {DONE}},
      // The window at 0 ends in C3, not in the byte set: the skip to 2 lands inside
      // 'é', and the reject is extended to the character's end.
      {"x\xC3\xA9yz", "yz", {R(0, 3), M(3, 5), DONE}, {M(3, 5), R(0, 3), DONE}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(steps(StrSearcher(c.haystack, c.needle), false), c.forward) << c.needle << " in " << c.haystack;
    EXPECT_EQ(steps(StrSearcher(c.haystack, c.needle), true), c.backward) << c.needle << " in " << c.haystack;
  }
}

// Taking steps from both ends of an empty needle reports the boundary where the
// cursors meet once, and then both ends are Done.
TEST(StrSearcher, EmptyNeedleFromBothEnds) {
  StrSearcher s("a", "");
  EXPECT_EQ(s.next(), M(0, 0));
  EXPECT_EQ(s.next_back(), M(1, 1));
  EXPECT_EQ(s.next(), R(0, 1));
  EXPECT_EQ(s.next(), DONE);
  EXPECT_EQ(s.next_back(), DONE);

  StrSearcher t("ab", "");
  EXPECT_EQ(t.next(), M(0, 0));
  EXPECT_EQ(t.next(), R(0, 1));
  EXPECT_EQ(t.next_back(), M(2, 2));
  EXPECT_EQ(t.next_back(), R(1, 2));
  EXPECT_EQ(t.next_back(), M(1, 1));
  EXPECT_EQ(t.next(), DONE);
  EXPECT_EQ(t.next_back(), DONE);
}

// The back cursor bounds the forward search: a match that would cross it is not
// found from the front.
TEST(StrSearcher, ForwardSearchStopsAtTheBackCursor) {
  StrSearcher s("abab", "ab");
  EXPECT_EQ(s.seek_match_back(), Option<ByteRange>(zorv::Some(ByteRange{2, 4})));
  EXPECT_EQ(s.seek_match(), Option<ByteRange>(zorv::Some(ByteRange{0, 2})));
  EXPECT_TRUE(s.seek_match().is_none());
  EXPECT_TRUE(s.seek_match_back().is_none());
}

}  // namespace
