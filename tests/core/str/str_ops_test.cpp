// The string operations a user calls, for every kind of pattern: exact results on the
// cases that matter, and the splitting and trimming operations against naive ones on
// random text.
#include "zorv/core/str/str_ops.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/core/str/search_support.hpp"
#include "zorv/alloc/string.hpp"

namespace {

using namespace search_test;
using zorv::None;
using zorv::Option;
using zorv::Slice;
using zorv::Some;
using zorv::Str;
namespace str = zorv::str;

using Strings = std::vector<std::string>;

// Drains an iterator from the front. The pieces are copied with their lengths, so the result can
// be compared with plain strings and does not depend on the searched text.
template <class It>
Strings all(It it) {
  Strings out;
  for (Str s : it) out.emplace_back(s.data(), s.len());
  return out;
}
// Drains from the back through next_back. The loop tests whether the Option holds a piece, not
// whether the piece has text, so empty pieces are kept and None ends it.
template <class It>
Strings all_back(It it) {
  Strings out;
  while (Option<Str> s = it.next_back()) out.emplace_back(s->data(), s->len());
  return out;
}
// The marker keeps a missing piece apart from an empty one, which prints as "".
std::string text(Option<Str> s) { return s.is_some() ? std::string(*s) : "<none>"; }
// A missing result becomes the largest usize, the value of NONE below, which no offset in these
// short texts can equal.
usize index(Option<usize> i) { return i.is_some() ? *i : ~usize(0); }
constexpr usize NONE = ~usize(0);

// Checks just that the call compiles, which lets a static_assert state that an iterator has no
// next_back.
template <class T>
concept HasNextBack = requires(T t) { t.next_back(); };

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An array of separate characters, with no terminator to count as a member of the set.
const char32_t BRACKETS[] = {U'[', U'(', U')', U']'};

// Each kind of pattern is accepted, and each finds what it should.
TEST(StrOps, FindWithEveryKindOfPattern) {
  // Byte offsets used below: x at 0, 1 at 1, é at 2, y at 4, é at 5, z at 7 and 2 at 8, for a
  // length of 9.
  const Str h = "x1\xC3\xA9y\xC3\xA9z2";  // x 1 é y é z 2
  // The first é is followed by y, so a search for this needle has to pass over offset 2 and settle
  // on 5.
  const std::string needle = "\xC3\xA9z";
  const zorv::String owned = zorv::String::from("y");
  const char32_t vowels[] = {U'\u00E9', U'y'};
  const std::span<const char32_t> span(vowels);

  EXPECT_EQ(index(str::find(h, "\xC3\xA9")), 2u);
  EXPECT_EQ(index(str::rfind(h, "\xC3\xA9")), 5u);
  EXPECT_EQ(index(str::find(h, needle)), 5u);  // std::string
  EXPECT_EQ(index(str::find(h, owned)), 4u);   // String
  EXPECT_EQ(index(str::find(h, std::string_view("z2"))), 7u);
  EXPECT_EQ(index(str::find(h, U'\u00E9')), 2u);
  EXPECT_EQ(index(str::rfind(h, U'\u00E9')), 5u);
  EXPECT_EQ(index(str::find(h, 'y')), 4u);  // an ASCII char
  EXPECT_EQ(index(str::find(h, vowels)), 2u);
  // The set holds é and y. From the back, the é at 5 comes before the y at 4.
  EXPECT_EQ(index(str::rfind(h, span)), 5u);
  EXPECT_EQ(index(str::find(h, Slice<const char32_t>(vowels))), 2u);
  EXPECT_EQ(index(str::find(h, U"zy")), 4u);  // the literal's terminator is not in the set
  EXPECT_EQ(index(str::find(h, is_digit)), 1u);
  EXPECT_EQ(index(str::rfind(h, &is_digit)), 8u);
  EXPECT_EQ(index(str::find(h, [](char32_t c) { return c > 0x7F; })), 2u);

  // An empty needle matches at every boundary, so the first match is at 0 and the last at the
  // length, 9.
  EXPECT_EQ(index(str::find(h, "")), 0u);
  EXPECT_EQ(index(str::rfind(h, "")), h.len());
  EXPECT_EQ(index(str::find(h, "q")), NONE);
  EXPECT_EQ(index(str::find(h, U'q')), NONE);
  EXPECT_EQ(index(str::find(Str(""), U'q')), NONE);
  // The needle is the whole text plus one byte, so it is longer than what it is searched in.
  EXPECT_EQ(index(str::find(h, "x1\xC3\xA9y\xC3\xA9z2!")), NONE);
  // Searching from the back takes bytes 1..3 first; a forward search would find 0.
  EXPECT_EQ(index(str::rfind("aaa", "aa")), 1u);

  EXPECT_TRUE(str::contains(h, "y\xC3\xA9"));
  EXPECT_FALSE(str::contains(h, "yy"));
  EXPECT_TRUE(str::contains(h, U'z'));
  EXPECT_FALSE(str::contains(Str("abc"), is_digit));
}

TEST(StrOps, PrefixesAndSuffixes) {
  const Str h = "\xC3\xA9tude 42";
  EXPECT_TRUE(str::starts_with(h, "\xC3\xA9t"));
  EXPECT_TRUE(str::starts_with(h, ""));
  EXPECT_FALSE(str::starts_with(h, "\xC3\xA9tude 42!"));
  EXPECT_TRUE(str::starts_with(h, U'\u00E9'));
  EXPECT_FALSE(str::starts_with(h, U'e'));
  EXPECT_TRUE(str::ends_with(h, is_digit));
  EXPECT_FALSE(str::starts_with(h, is_digit));
  EXPECT_TRUE(str::ends_with(h, "42"));
  EXPECT_TRUE(str::ends_with(h, ""));
  EXPECT_FALSE(str::ends_with(h, U'4'));
  // With no character to examine, character and predicate patterns fail on empty text, while the
  // empty string still matches below.
  EXPECT_FALSE(str::starts_with(Str(""), U'a'));
  EXPECT_FALSE(str::ends_with(Str(""), is_digit));
  EXPECT_TRUE(str::starts_with(Str(""), ""));

  EXPECT_EQ(text(str::strip_prefix(h, "\xC3\xA9")), "tude 42");
  EXPECT_EQ(text(str::strip_prefix(h, U'\u00E9')), "tude 42");
  EXPECT_EQ(text(str::strip_prefix(h, "tude")), "<none>");
  // Strips one match, so the 4 stays even though it is a digit too; trim_end_matches is the
  // operation that repeats.
  EXPECT_EQ(text(str::strip_suffix(h, is_digit)), "\xC3\xA9tude 4");
  EXPECT_EQ(text(str::strip_suffix(h, " 42")), "\xC3\xA9tude");
  EXPECT_EQ(text(str::strip_suffix(h, U'x')), "<none>");
  EXPECT_EQ(text(str::strip_prefix(h, "")), std::string(h));
}

// N matches leave N + 1 pieces, empty ones included: "1a22b333" has six digits and gives seven.
// The terminator forms drop one empty piece at the end of the text, so "a,b,," still yields one.
// The inclusive forms keep the separator on the piece before it. The limit of splitn counts
// pieces, not cuts: 2 gives "a" and "b,c", and 0 gives nothing.
TEST(StrOps, Split) {
  struct Case {
    Strings got, want;
  };
  const Case cases[] = {
      {all(str::split("a,b,,c", ',')), {"a", "b", "", "c"}},
      {all(str::split("", ',')), {""}},
      {all(str::split(",", ',')), {"", ""}},
      {all(str::split("a, b, c", ", ")), {"a", "b", "c"}},
      {all(str::split("aaa", "aa")), {"", "a"}},
      {all(str::split("a\xC3\xA9", "")), {"", "a", "\xC3\xA9", ""}},
      {all(str::split("1a22b333", is_digit)), {"", "a", "", "b", "", "", ""}},
      {all(str::split("[x](y)", BRACKETS)), {"", "x", "", "y", ""}},
      {all(str::split("x\xC3\xA9y\xC3\xA9", U'\u00E9')), {"x", "y", ""}},

      {all(str::rsplit("a,b,,c", ',')), {"c", "", "b", "a"}},
      {all(str::rsplit("a, b, c", ", ")), {"c", "b", "a"}},
      {all(str::rsplit("aaa", "aa")), {"", "a"}},  // the match is at 1 from the back
      {all(str::rsplit("a\xC3\xA9", "")), {"", "\xC3\xA9", "a", ""}},
      {all(str::rsplit("", ',')), {""}},

      {all(str::split_terminator("a,b,", ',')), {"a", "b"}},
      {all(str::split_terminator("a,b,,", ',')), {"a", "b", ""}},
      {all(str::split_terminator("", ',')), {}},
      {all(str::split_terminator(",", ',')), {""}},
      {all(str::rsplit_terminator("a\nb\n", "\n")), {"b", "a"}},
      {all(str::rsplit_terminator("a\nb", "\n")), {"b", "a"}},

      {all(str::split_inclusive("a\nb\n", '\n')), {"a\n", "b\n"}},
      {all(str::split_inclusive("a\nb", "\n")), {"a\n", "b"}},
      {all(str::split_inclusive("", '\n')), {}},
      {all(str::split_inclusive("\n\n", '\n')), {"\n", "\n"}},

      {all(str::splitn("a,b,c", 2, ',')), {"a", "b,c"}},
      {all(str::splitn("a,b,c", 1, ',')), {"a,b,c"}},
      {all(str::splitn("a,b,c", 0, ',')), {}},
      {all(str::splitn("a,b,c", 9, ",")), {"a", "b", "c"}},
      {all(str::splitn("", 3, ',')), {""}},
      {all(str::rsplitn("a,b,c", 2, ',')), {"c", "a,b"}},
      {all(str::rsplitn("a,b,c", 2, ",")), {"c", "a,b"}},
      {all(str::rsplitn("a,b,c", 1, is_digit)), {"a,b,c"}},

      // From the back, double-ended patterns give the same pieces in reverse.
      {all_back(str::split("a,b,,c", ',')), {"c", "", "b", "a"}},
      {all_back(str::split_terminator("a,b,", ',')), {"b", "a"}},
      {all_back(str::split_terminator("a,b,,", ',')), {"", "b", "a"}},
      {all_back(str::split_terminator(",", ',')), {""}},
      {all_back(str::split_inclusive("a\nb\n", '\n')), {"b\n", "a\n"}},
      {all_back(str::split_inclusive("a\nb", '\n')), {"b", "a\n"}},
      {all_back(str::rsplit("a,b,,c", ',')), {"a", "b", "", "c"}},
  };
  for (usize i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// Pieces taken from both ends meet without losing or repeating text.
TEST(StrOps, SplitFromBothEnds) {
  auto it = str::split("a,b,c,d", ',');
  EXPECT_EQ(text(it.next()), "a");
  EXPECT_EQ(text(it.next_back()), "d");
  // The remainder is the text between the two ends that has not been handed out. Reading it
  // consumes nothing, as the next call still returns "b".
  EXPECT_EQ(text(it.remainder()), "b,c");
  EXPECT_EQ(text(it.next()), "b");
  // No separator is left at this point, so the last piece comes out whole, and after it both ends
  // must report None.
  EXPECT_EQ(text(it.next_back()), "c");
  EXPECT_EQ(text(it.next()), "<none>");
  EXPECT_EQ(text(it.next_back()), "<none>");

  // The empty piece after the final comma has to be dropped when starting from the back too, and
  // the front must then see that "a" is gone.
  auto t = str::split_terminator("a,", ',');
  EXPECT_EQ(text(t.next_back()), "a");
  EXPECT_EQ(text(t.next()), "<none>");

  // A string pattern is searched from one end only: no next_back on its forward
  // iterators.
  using SplitStr = str::Split<str::pattern::StrSearcher>;
  // A string needle can overlap itself: "aa" in "aaa" matches at 0 from the front but at 1 from
  // the back. The two ends could then disagree about the pieces, which cannot happen with single
  // characters.
  static_assert(!HasNextBack<SplitStr>);
  static_assert(!HasNextBack<str::Matches<str::pattern::StrSearcher>>);
  static_assert(HasNextBack<str::Split<str::pattern::CharSearcher>>);
  static_assert(HasNextBack<str::RMatchIndices<str::pattern::CharSliceSearcher>>);
}

TEST(StrOps, SplitOnce) {
  // Joins the halves with a bar, a character absent from the inputs, so the place of the cut shows
  // in the result.
  auto pair = [](Option<std::pair<Str, Str>> p) {
    return p.is_some() ? std::string(p->first) + "|" + std::string(p->second) : "<none>";
  };
  EXPECT_EQ(pair(str::split_once("k=v=w", '=')), "k|v=w");
  EXPECT_EQ(pair(str::rsplit_once("k=v=w", "=")), "k=v|w");
  EXPECT_EQ(pair(str::split_once("kvw", '=')), "<none>");
  // The literal is written in two parts because a hex escape takes all the hex digits that follow,
  // and b is one.
  EXPECT_EQ(pair(str::split_once("a\xC3\xA9" "b", U'\u00E9')), "a|b");
  // The match from the back covers bytes 1..3, which leaves "a" before it and nothing after.
  EXPECT_EQ(pair(str::rsplit_once("aaa", "aa")), "a|");
}

TEST(StrOps, Matches) {
  std::vector<std::pair<usize, std::string>> got;
  for (auto [i, m] : str::match_indices("abXabXab", "ab")) got.emplace_back(i, std::string(m));
  EXPECT_EQ(got, (std::vector<std::pair<usize, std::string>>{{0, "ab"}, {3, "ab"}, {6, "ab"}}));
  got.clear();
  // After the match at 1 a single byte remains, too short for another, so there is one result
  // where overlapping matches would give two.
  for (auto [i, m] : str::rmatch_indices("aaa", "aa")) got.emplace_back(i, std::string(m));
  EXPECT_EQ(got, (std::vector<std::pair<usize, std::string>>{{1, "aa"}}));
  got.clear();
  // Offset 2 is missing from the expected list because it lies inside é.
  for (auto [i, m] : str::match_indices("a\xC3\xA9", "")) got.emplace_back(i, std::string(m));
  EXPECT_EQ(got, (std::vector<std::pair<usize, std::string>>{{0, ""}, {1, ""}, {3, ""}}));

  // A predicate matches one character at a time, so neighbouring digits come out separately and
  // are not joined into runs.
  EXPECT_EQ(all(str::matches("a1b22c333", is_digit)), (Strings{"1", "2", "2", "3", "3", "3"}));
  EXPECT_EQ(all(str::rmatches("x\xC3\xA9y\xC3\xA9", U'\u00E9')), (Strings{"\xC3\xA9", "\xC3\xA9"}));
  EXPECT_EQ(all(str::matches("aaaa", "aa")), (Strings{"aa", "aa"}));
  EXPECT_EQ(all_back(str::matches("(a)[b]", BRACKETS)), (Strings{"]", "[", ")", "("}));
  EXPECT_EQ(all(str::matches("", "a")), Strings{});

  auto mi = str::match_indices("1a2", is_digit);
  Option<str::MatchIndex> last = mi.next_back();
  ASSERT_TRUE(last.is_some());
  EXPECT_EQ(last->index, 2u);
  EXPECT_EQ(last->text, Str("2"));

  // The reverse iterators walked from their other end go front to back, and both
  // ends share one searcher.
  EXPECT_EQ(all_back(str::rmatches("a1b2c3", is_digit)), (Strings{"1", "2", "3"}));
  auto rmi = str::rmatch_indices("1a2b3", is_digit);
  // The order of these calls matters, and declarators are initialized left to right. The digits
  // are at 0, 2 and 4: next_back on a reverse iterator gives 0, next gives 4 and then 2, and the
  // final next_back must find nothing left.
  Option<str::MatchIndex> first = rmi.next_back(), back = rmi.next(), mid = rmi.next(), none = rmi.next_back();
  ASSERT_TRUE(first.is_some() && back.is_some() && mid.is_some());
  EXPECT_EQ(first->index, 0u);
  EXPECT_EQ(back->index, 4u);
  EXPECT_EQ(mid->index, 2u);
  EXPECT_TRUE(none.is_none());
}

TEST(StrOps, Trim) {
  struct Case {
    // The result is a view, which may be stored here because the texts are string literals and
    // last for the whole program.
    Str got;
    const char* want;
  };
  // String needles go in whole copies: "aaa" loses one "aa" and keeps an "a". The rows for one
  // end, such as "12ab3", check that the other end is left alone, and an empty needle leaves the
  // text unchanged.
  const Case cases[] = {
      {str::trim_matches("xxaxbxx", 'x'), "axb"},
      {str::trim_matches("xxxx", 'x'), ""},
      {str::trim_matches("", 'x'), ""},
      {str::trim_matches("123foo1bar123", is_digit), "foo1bar"},
      {str::trim_matches("[(x)]", BRACKETS), "x"},
      {str::trim_matches("\xC3\xA9\xC3\xA9" "a\xC3\xA9", U'\u00E9'), "a"},
      {str::trim_matches("ababxab", "ab"), "x"},
      {str::trim_matches("aaa", "aa"), "a"},
      {str::trim_matches("abc", ""), "abc"},
      {str::trim_start_matches("ababxab", "ab"), "xab"},
      {str::trim_start_matches("xxa", 'x'), "a"},
      {str::trim_start_matches("xx", 'x'), ""},
      {str::trim_start_matches("12ab3", is_digit), "ab3"},
      {str::trim_end_matches("ababxab", "ab"), "ababx"},
      {str::trim_end_matches("axx", U'x'), "a"},
      {str::trim_end_matches("12ab3", is_digit), "12ab"},
      {str::trim_end_matches("aaa", "aa"), "a"},
      {str::trim_end_matches("xx", 'x'), ""},
  };
  for (usize i = 0; i < std::size(cases); ++i) EXPECT_EQ(std::string(cases[i].got), cases[i].want) << "case " << i;
}

// The splitting and trimming operations against naive versions built on the naive
// search, on random text with string and character patterns.
TEST(StrOps, AgreeWithNaiveOnRandomText) {
  // The fixed seed makes a failing text come up again on the next run.
  TextGen g(4242);
  const auto& abcs = alphabets();
  // Stops at the first failing round, so one fault does not print up to 1500 reports. The
  // alphabets are used in turn.
  for (int iter = 0; iter < 1500 && !::testing::Test::HasFailure(); ++iter) {
    const auto& abc = abcs[iter % abcs.size()];
    const std::string h = g.random(abc, g.below(60));
    // About one needle in six is empty. The others have one to three symbols, short enough to
    // occur often in texts of up to 59 symbols.
    const std::string n = g.below(6) == 0 ? "" : g.random(abc, 1 + g.below(3));
    // These views borrow h and n, which therefore stay unchanged for the whole round.
    const Str hs = view(h), ns = view(n);
    const std::string what = "\"" + n + "\" in \"" + h + "\"";

    // split: the text between the naive forward matches.
    Strings want;
    // Holds the end of the previous match. For "b" in "abab" the matches are at 1 and 3: the
    // pieces are "a" from 0..1 and "a" from 2..3, then the empty tail from 4.
    usize last = 0;
    for (usize at : naive_forward(h, n)) {
      want.push_back(h.substr(last, at - last));
      last = at + n.size();
    }
    want.push_back(h.substr(last));
    EXPECT_EQ(all(str::split(hs, ns)), want) << what;

    // rsplit: between the naive backward matches, last piece first.
    Strings rwant;
    // Holds the start of the match found before, which lies further right. For "aa" in "aaa" the
    // match at 1 gives an empty piece from 3..3, end becomes 1, and the rest is "a".
    usize end = h.size();
    for (usize at : naive_backward(h, n)) {
      rwant.push_back(h.substr(at + n.size(), end - at - n.size()));
      end = at;
    }
    rwant.push_back(h.substr(0, end));
    EXPECT_EQ(all(str::rsplit(hs, ns)), rwant) << what;

    // trim_start / trim_end: strip whole copies of the needle.
    if (!n.empty()) {
      // An empty needle is kept out of this block because it would match without shortening the
      // view, and the loop would not end.
      std::string_view t = h;
      while (t.substr(0, n.size()) == n) t.remove_prefix(n.size());
      EXPECT_EQ(std::string(str::trim_start_matches(hs, ns)), t) << what;
      // The size check has to come first: with fewer bytes left than the needle has, the
      // subtraction would wrap and substr would throw. The prefix loop needs no such check, since
      // substr shortens an overlong count.
      std::string_view u = h;
      while (u.size() >= n.size() && u.substr(u.size() - n.size()) == n) u.remove_suffix(n.size());
      EXPECT_EQ(std::string(str::trim_end_matches(hs, ns)), u) << what;
    }

    // A character pattern: split against splitting on its encoding, both ways.
    static const char32_t CHARS[] = {U'a', U'b', U'\u00E9', U'\uA041', U'\U0001F600'};
    // The character may be missing from this round's alphabet; the expected result is then the
    // whole text as one piece.
    char32_t c = CHARS[g.below(std::size(CHARS))];
    char enc[4];
    // The buffer has no terminator, so the string takes its length from the value encode_utf8
    // returns. Four bytes are enough for any UTF-8 character.
    std::string cs(enc, zorv::str::encode_utf8(c, enc));
    Strings cwant;
    // Reused from the split check above, so it must start from 0 again.
    last = 0;
    for (usize at : naive_forward(h, cs)) {
      cwant.push_back(h.substr(last, at - last));
      last = at + cs.size();
    }
    cwant.push_back(h.substr(last));
    EXPECT_EQ(all(str::split(hs, c)), cwant) << what;
    // The same character given as a string goes through the string search and must cut the text in
    // the same places.
    EXPECT_EQ(all(str::split(hs, view(cs))), cwant) << what;
    // Simply reversing the forward pieces is right here because an encoded character cannot
    // overlap another copy of itself. A string needle can, which is why rsplit above has its own
    // backward reference.
    Strings cback(cwant.rbegin(), cwant.rend());
    EXPECT_EQ(all(str::rsplit(hs, c)), cback) << what;
    EXPECT_EQ(all_back(str::split(hs, c)), cback) << what;
  }
}

}  // namespace
