// The character searcher: its steps and seeks, and values that are not characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;

TEST(CharSearcher, StepsAndSeeks) {
  // 'ꁁ' (EA 81 81) repeated: its last byte also occurs in the middle of each copy.
  const std::string rep = "\xEA\x81\x81\xEA\x81\x81\xEA\x81\x81";
  std::vector<ByteRange> fw, bw;
  CharSearcher s(view(rep), U'\uA041');
  while (Option<ByteRange> m = s.seek_match()) fw.push_back(*m);
  CharSearcher t(view(rep), U'\uA041');
  while (Option<ByteRange> m = t.seek_match_back()) bw.push_back(*m);
  EXPECT_EQ(fw, (std::vector<ByteRange>{{0, 3}, {3, 6}, {6, 9}}));
  EXPECT_EQ(bw, (std::vector<ByteRange>{{6, 9}, {3, 6}, {0, 3}}));

  // 'é' precomposed does not match 'e' with a combining accent (U+0301 ends in the
  // same continuation byte space).
  EXPECT_EQ(steps(CharSearcher("e\xCC\x81", U'\u00E9'), false), (std::vector<SearchStep>{R(0, 1), R(1, 3), DONE}));
  EXPECT_TRUE(CharSearcher("e\xCC\x81", U'\u00E9').seek_match().is_none());
  EXPECT_TRUE(CharSearcher("e\xCC\x81", U'\u00E9').seek_match_back().is_none());
  // The accent itself is found, from both ends.
  EXPECT_EQ(CharSearcher("e\xCC\x81", U'\u0301').seek_match(), Option<ByteRange>(zorv::Some(ByteRange{1, 3})));
  EXPECT_EQ(CharSearcher("e\xCC\x81", U'\u0301').seek_match_back(), Option<ByteRange>(zorv::Some(ByteRange{1, 3})));
}

// Values that are not scalar values match nothing, even where their bit pattern
// truncated to UTF-8 would spell a real character (0x410000 would give F0 90 80 80,
// the encoding of U+10000).
TEST(CharSearcher, NonScalarValuesMatchNothing) {
  const std::string h = "a\xF0\x90\x80\x80\xED\x9F\xBF";  // a, U+10000, U+D7FF
  for (char32_t c : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000), char32_t(0x410000)}) {
    CharSearcher s(view(h), c);
    EXPECT_TRUE(s.seek_match().is_none()) << u32(c);
    EXPECT_TRUE(CharSearcher(view(h), c).seek_match_back().is_none()) << u32(c);
    for (const SearchStep& st : steps(CharSearcher(view(h), c), false)) EXPECT_FALSE(st.is_match()) << u32(c);
  }
}

}  // namespace
