// The Debug forms of the search steps and of every searcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;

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
