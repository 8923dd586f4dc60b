// The searchers' steps on the cases that matter (empty needles on multi-byte text,
// overlapping candidates, needles longer than the text, characters that share bytes
// with others) and their Debug forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search/search_support.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;
using zorv::Option;
using zorv::Slice;
using zorv::Str;
using zorv::u32;
using zorv::str::pattern::CharPredicateSearcher;
using zorv::str::pattern::CharSearcher;
using zorv::str::pattern::CharSliceSearcher;
using zorv::str::pattern::MultiCharEqSearcher;
using zorv::str::pattern::StrSearcher;

constexpr SearchStep M(usize a, usize b) { return SearchStep::Match(a, b); }
constexpr SearchStep R(usize a, usize b) { return SearchStep::Reject(a, b); }
constexpr SearchStep DONE = SearchStep::Done();

template <class S>
std::vector<SearchStep> steps(S s, bool backward) {
  std::vector<SearchStep> out;
  for (int guard = 0; guard < 100; ++guard) {
    out.push_back(backward ? s.next_back() : s.next());
    if (out.back().is_done()) break;
  }
  return out;
}

template <class T>
std::string debug(const T& v) {
  zorv::String s = zorv::format("{:?}", v);
  return std::string(s.data(), s.len());
}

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

TEST(SearcherDebug, Forms) {
  EXPECT_EQ(debug(M(0, 3)), "Match(0, 3)");
  EXPECT_EQ(debug(R(3, 4)), "Reject(3, 4)");
  EXPECT_EQ(debug(DONE), "Done");
  EXPECT_EQ(debug(ByteRange{1, 2}), "(1, 2)");

  // Short period: "abab" splits at 1 with period 2; its byte set holds a (bit 33)
  // and b (bit 34).
  EXPECT_EQ(debug(StrSearcher("abaabab", "abab")),
            "StrSearcher { haystack: \"abaabab\", needle: \"abab\", searcher: TwoWay(TwoWaySearcher { "
            "crit_pos: 1, crit_pos_back: 3, period: 2, byteset: 25769803776, position: 0, end: 7, "
            "memory: 0, memory_back: 4 }) }");
  // Long period: "abcd" splits at 3; the memory is not used.
  EXPECT_EQ(debug(StrSearcher("abcabcabcd", "abcd")),
            "StrSearcher { haystack: \"abcabcabcd\", needle: \"abcd\", searcher: TwoWay(TwoWaySearcher { "
            "crit_pos: 3, crit_pos_back: 3, period: 4, byteset: 128849018880, position: 0, end: 10, "
            "memory: 18446744073709551615, memory_back: 18446744073709551615 }) }");
  EXPECT_EQ(debug(StrSearcher("a\xC3\xA9", "")),
            "StrSearcher { haystack: \"a\xC3\xA9\", needle: \"\", searcher: Empty(EmptyNeedle { position: 0, "
            "end: 3, is_match_fw: true, is_match_bw: true }) }");

  CharSearcher c("x\xC3\xA9", U'\u00E9');
  c.next();
  EXPECT_EQ(debug(c),
            "CharSearcher { haystack: \"x\xC3\xA9\", finger: 1, finger_back: 3, needle: '\xC3\xA9', utf8_size: 2, "
            "utf8_encoded: [195, 169, 0, 0] }");

  const char32_t set[] = {U'a', U'\n'};
  EXPECT_EQ(debug(CharSliceSearcher("ab", Slice<const char32_t>(set))),
            "CharSliceSearcher(MultiCharEqSearcher { char_eq: ['a', '\\n'], haystack: \"ab\", position: 0, end: 2 })");

  // A predicate has no Debug form: the field is left out and ".." says so.
  auto pred = [](char32_t ch) { return ch == U'b'; };
  CharPredicateSearcher<decltype(pred)> p("ab", pred);
  p.next_back();
  EXPECT_EQ(debug(p), "CharPredicateSearcher(MultiCharEqSearcher { haystack: \"ab\", position: 0, end: 1, .. })");

  // A test of the caller's own type is shown when it has a Debug form.
  struct IsVowel {
    bool operator()(char32_t ch) const { return ch == U'a' || ch == U'e'; }
    zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.write_str("IsVowel"); }
  };
  EXPECT_EQ(debug(MultiCharEqSearcher<IsVowel>("ab", IsVowel{})),
            "MultiCharEqSearcher { char_eq: IsVowel, haystack: \"ab\", position: 0, end: 2 }");
}

}  // namespace
