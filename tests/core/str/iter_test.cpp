// Iterating over a text's characters: forward, backward and with byte indices.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/str/iter.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Walks one text of 1-, 2-, 3- and 4-byte characters from the front, from the back and from both
// ends of one iterator.
TEST(StrChars, ForwardBackwardAndIndices) {
  Str s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  std::u32string fwd, bwd;
  for (char32_t c : str::chars(s)) fwd.push_back(c);
  EXPECT_EQ(fwd, U"aé€😀z");
  str::Chars it = str::chars(s);
  while (auto c = it.next_back()) bwd.insert(bwd.begin(), *c);
  EXPECT_EQ(bwd, fwd);

  // Meeting in the middle.
  str::Chars both = str::chars(s);
  EXPECT_EQ(*both.next(), U'a');
  EXPECT_EQ(*both.next_back(), U'z');
  EXPECT_EQ(*both.next_back(), U'😀');
  EXPECT_EQ(std::string_view(both.as_str()), "\xC3\xA9\xE2\x82\xAC");
  // What is left is two characters in five bytes, so the count is of characters.
  EXPECT_EQ(both.count(), 2u);

  std::vector<str::CharIndex> idx;
  for (auto ci : str::char_indices(s)) idx.push_back(ci);
  // Widths 1, 2, 3, 4 and 1 put the starts at 0, 1, 3, 6 and 10.
  std::vector<str::CharIndex> want = {{0, U'a'}, {1, U'é'}, {3, U'€'}, {6, U'😀'}, {10, U'z'}};
  EXPECT_EQ(idx, want);
  str::CharIndices ri = str::char_indices(s);
  // Indices from the back still count from the text's start.
  EXPECT_EQ(*ri.next_back(), (str::CharIndex{10, U'z'}));
  EXPECT_EQ(*ri.next_back(), (str::CharIndex{6, U'😀'}));
}

}  // namespace
