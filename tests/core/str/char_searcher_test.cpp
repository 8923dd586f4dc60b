// The character searcher: its steps and seeks, and values that are not characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/slice/memchr.hpp"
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

// A split on a character runs the inline searcher over the byte search: a 16-byte
// probe at each piece's start, then the kernel of the vector level from byte 16 on.
// Pieces of every length from 0 to 40 (so that separators fall at, before and after
// bytes 16 and 32 of a search) split like a plain search for the encoded character,
// at every level the processor runs, for characters of one to four bytes.
TEST(CharSearcher, SplitAgreesWithAPlainSearchAtEveryVectorLevel) {
  using zorv::slice::memchr::internal::set_vector_level;
  using zorv::slice::memchr::internal::VectorLevel;
  const VectorLevel levels[] = {VectorLevel::Word, VectorLevel::Sse2, VectorLevel::Avx2, VectorLevel::Avx512};
  const bool runs[] = {true, true, bool(__builtin_cpu_supports("avx2")),
                       __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl")};
  struct Sep {
    char32_t c;
    std::string utf8;
  } seps[] = {{U',', ","}, {U'\u00E9', "\xC3\xA9"}, {U'\u20AC', "\xE2\x82\xAC"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (usize l = 0; l < std::size(levels); ++l) {
    if (!runs[l]) continue;
    const VectorLevel old = set_vector_level(levels[l]);
    for (const Sep& sep : seps) {
      for (usize first = 0; first <= 40; ++first) {
        // A first piece of each length, then three more of other lengths. Longer
        // pieces hold a character whose last byte is the separator's last byte
        // (U+00A9, U+202C, U+0080): candidates the search must reject.
        std::string text;
        std::vector<std::string> want;
        for (usize k = 0, len = first; k < 4; ++k, len = (len * 7 + 3) % 41) {
          std::string piece;
          for (usize i = 0; i < len; ++i) piece += char('a' + i % 26);
          const std::string decoy = k % 2 ? "\xE2\x80\xAC" : "\xC2\xA9\xC2\x80";
          if (len >= 8) piece.replace(len / 2, decoy.size(), decoy);
          want.push_back(piece);
          text += piece;
          if (k < 3) text += sep.utf8;
        }
        std::vector<std::string> got;
        for (zorv::Str part : zorv::str::split(view(text), sep.c)) got.emplace_back(std::string_view(part));
        ASSERT_EQ(got, want) << "level " << l << " separator " << sep.utf8.size() << " bytes, first piece " << first;
      }
    }
    set_vector_level(old);
  }
}

}  // namespace
