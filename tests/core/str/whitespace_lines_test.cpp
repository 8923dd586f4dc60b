// Whitespace trimming, words and lines: the White_Space set at its edges, both ends
// of the double-ended iterators, and both against naive versions on random text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zorv/core/str/iter.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using zorv::Option;
using zorv::u32;
using zorv::usize;
using zorv::Str;
namespace str = zorv::str;

using Strings = std::vector<std::string>;

// Checks trimming, word splitting and line splitting on fixed tables and then on random text. The
// iterators are drained by forward and by backward, and both results are compared with one
// expected list, so the two directions must agree. The naive functions recompute the answers with
// plain loops over decoded characters or bytes, and share the table of white space with the first
// trim test. Texts are built through utf8, and the library's results are views, so the string
// behind them has to outlive the iteration.
template <class It>
Strings forward(It it) {
  Strings out;
  for (Str s : it) out.emplace_back(s);
  return out;
}
// Collects from the back and returns the list reversed, so it can be compared with the same
// expectation as forward.
template <class It>
Strings backward(It it) {
  Strings out;
  while (Option<Str> s = it.next_back()) out.emplace_back(*s);
  return Strings(out.rbegin(), out.rend());
}

// The buffer has no terminator; the returned count sets the length, so U+0000 becomes a string of
// one byte and not an empty one.
std::string utf8(char32_t c) {
  char buf[4];
  return std::string(buf, str::encode_utf8(c, buf));
}

// Every White_Space character, and characters often mistaken for one.
const char32_t WHITE_SPACE[] = {U'\t',     U'\n',     U'\v',     U'\f',     U'\r',     U' ',      U'\u0085',
                                U'\u00A0', U'\u1680', U'\u2000', U'\u2005', U'\u200A', U'\u2028', U'\u2029',
                                U'\u202F', U'\u205F', U'\u3000'};
// Several are direct neighbours of white space, such as U+0084 before U+0085, U+200B after U+200A
// and U+3001 after U+3000, so a range that is off by one shows up.
const char32_t NOT_WHITE_SPACE[] = {U'\0',     U'\x1F',   U'\x7F',   U'\u0084', U'\u180E', U'\u200B',
                                    U'\u2060', U'\uFEFF', U'\u3001', U'x',      U'\u00E9', U'\U0001F600'};

TEST(Trim, RemovesExactlyTheWhiteSpaceCharactersAtEachEnd) {
  for (char32_t ws : WHITE_SPACE) {
    // The w between the letters must survive, and the two at the end show that trimming repeats.
    const std::string w = utf8(ws), text = w + "a" + w + "b" + w + w;
    SCOPED_TRACE(testing::Message() << std::hex << u32(ws));
    EXPECT_EQ(std::string(str::trim(text)), "a" + w + "b");
    EXPECT_EQ(std::string(str::trim_start(text)), "a" + w + "b" + w + w);
    EXPECT_EQ(std::string(str::trim_end(text)), w + "a" + w + "b");
  }
  for (char32_t other : NOT_WHITE_SPACE) {
    // The spaces lie inside the o characters, so trimming reaches them only if o is wrongly taken
    // for white space.
    const std::string o = utf8(other), text = o + " a " + o;
    SCOPED_TRACE(testing::Message() << std::hex << u32(other));
    EXPECT_EQ(std::string(str::trim(text)), text);
    EXPECT_EQ(std::string(str::trim_start(" " + text)), text);
    // The added space is three bytes long, so trimming from the back has to step over a whole
    // character.
    EXPECT_EQ(std::string(str::trim_end(text + "\u3000")), text);
  }
}

TEST(Trim, EdgeTextsAndTheViewStaysInsideTheOriginal) {
  struct {
    const char* text;
    const char* trim;
    const char* start;
    const char* end;
  } cases[] = {
      {"", "", "", ""},
      {" \t\n\u3000", "", "", ""},
      {"x", "x", "x", "x"},
      {" x", "x", "x", " x"},
      {"x ", "x", "x ", "x"},
      {"\u00A0\u00E9 \u00E9\u00A0", "\u00E9 \u00E9", "\u00E9 \u00E9\u00A0", "\u00A0\u00E9 \u00E9"},
  };
  for (const auto& c : cases) {
    const Str s = c.text;
    SCOPED_TRACE(c.text);
    for (Str t : {str::trim(s), str::trim_start(s), str::trim_end(s)}) {
      // Holds for empty results too: a text of nothing but white space must give a view within the
      // original or at its end.
      EXPECT_GE(t.data(), s.data());
      EXPECT_LE(t.data() + t.len(), s.data() + s.len());
    }
    EXPECT_EQ(std::string(str::trim(s)), c.trim);
    EXPECT_EQ(std::string(str::trim_start(s)), c.start);
    EXPECT_EQ(std::string(str::trim_end(s)), c.end);
  }
}

TEST(SplitWhitespace, WordsFromTheFrontAndTheBack) {
  struct {
    const char* text;
    Strings words;
  } cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"a", {"a"}},
      {"  a\tb\u3000c\n", {"a", "b", "c"}},
      {"a  b", {"a", "b"}},
      {"\u00E9t\u00E9\u2028\u00E0\u00A0\U0001F600", {"\u00E9t\u00E9", "\u00E0", "\U0001F600"}},
      {"x\u200By z", {"x\u200By", "z"}},  // a zero-width space is not White_Space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(forward(str::split_whitespace(c.text)), c.words);
    EXPECT_EQ(backward(str::split_whitespace(c.text)), c.words);
  }
  // Both ends of one iterator meet in the middle without losing or repeating a word.
  auto it = str::split_whitespace(" a b c d ");
  EXPECT_EQ(std::string(*it.next()), "a");
  EXPECT_EQ(std::string(*it.next_back()), "d");
  EXPECT_EQ(std::string(*it.next()), "b");
  EXPECT_EQ(std::string(*it.next_back()), "c");
  // Only the separators are left, and they must not turn into an empty word at either end.
  EXPECT_TRUE(it.next().is_none());
  EXPECT_TRUE(it.next_back().is_none());
}

TEST(Lines, LineEndingsFromTheFrontAndTheBack) {
  struct {
    // A std::string, because the row with an embedded NUL needs an explicit length.
    std::string text;
    Strings lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\nb\n", {"a", "", "b"}},
      {"a\r", {"a"}},               // the last line loses its "\r" too
      {"a\r\r\n", {"a\r"}},         // only one "\r" goes
      {"a\rb\n", {"a\rb"}},         // a lone "\r" does not end a line
      {" x \n\ty", {" x ", "\ty"}},  // lines are not trimmed
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\u00E9\r\n\u2028\n", {"\u00E9", "\u2028"}},  // only "\n" ends a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(forward(str::lines(c.text)), c.lines);
    EXPECT_EQ(backward(str::lines(c.text)), c.lines);
  }
}

// Naive versions over the decoded characters.
std::vector<char32_t> decode(const std::string& s) {
  std::vector<char32_t> out;
  // Uses the library's own decoder, so the naive versions check trimming and splitting
  // independently, but not decoding.
  for (char32_t c : str::chars(s)) out.push_back(c);
  return out;
}
bool naive_is_ws(char32_t c) {
  for (char32_t w : WHITE_SPACE)
    if (c == w) return true;
  // WHITE_SPACE lists only U+2000, U+2005 and U+200A of the run from U+2000 to U+200A. The other
  // eight are added here; without them U+2003 from the random alphabet would count as text.
  return c == U'\u2001' || c == U'\u2002' || c == U'\u2003' || c == U'\u2004' || c == U'\u2006' ||
         c == U'\u2007' || c == U'\u2008' || c == U'\u2009';
}
Strings naive_words(const std::string& s) {
  Strings out;
  std::string cur;
  for (char32_t c : decode(s)) {
    if (naive_is_ws(c)) {
      // An empty cur means leading white space or a run of it, which makes no word.
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += utf8(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
Strings naive_lines(const std::string& s) {
  Strings out;
  std::string cur;
  // Working on bytes is enough, as the byte 0A does not occur inside a longer UTF-8 sequence.
  for (char ch : s) {
    if (ch == '\n') {
      // Pushed even when empty: "\n\n" is two empty lines.
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  // Text after the last "\n" is a line only if there is some, so "a\n" gives one line. This comes
  // before the "\r" is removed: a final "\r" alone still counts and becomes an empty line.
  if (!cur.empty()) out.push_back(cur);
  for (std::string& l : out)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return out;
}
std::string naive_trim(const std::string& s, bool start, bool end) {
  std::vector<char32_t> cs = decode(s);
  usize i = 0, j = cs.size();
  if (start)
    while (i < j && naive_is_ws(cs[i])) ++i;
  // Bounded by i, so when the first loop has consumed a text of only white space, j stays equal to
  // i and the result is empty.
  if (end)
    while (j > i && naive_is_ws(cs[j - 1])) --j;
  std::string out;
  for (usize k = i; k < j; ++k) out += utf8(cs[k]);
  return out;
}

TEST(WhitespaceAndLines, AgreeWithNaiveVersionsOnRandomText) {
  // White space makes up nine of the fourteen entries, so runs of it and texts without a word come
  // up often.
  const char32_t alphabet[] = {U'a',      U'\u00E9', U'\U0001F600', U'\u200B', U'\u180E', U' ',     U'\t',
                               U'\n',     U'\r',     U'\u0085',     U'\u00A0', U'\u2003', U'\u2028', U'\u3000'};
  std::mt19937 rng(20240613);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    // From 0 to 11 characters, so the empty text is included.
    const int n = int(rng() % 12);
    for (int k = 0; k < n; ++k) s += utf8(alphabet[rng() % std::size(alphabet)]);
    SCOPED_TRACE(s);
    EXPECT_EQ(std::string(str::trim(s)), naive_trim(s, true, true));
    EXPECT_EQ(std::string(str::trim_start(s)), naive_trim(s, true, false));
    EXPECT_EQ(std::string(str::trim_end(s)), naive_trim(s, false, true));
    const Strings words = naive_words(s), lines = naive_lines(s);
    EXPECT_EQ(forward(str::split_whitespace(s)), words);
    EXPECT_EQ(backward(str::split_whitespace(s)), words);
    EXPECT_EQ(forward(str::lines(s)), lines);
    EXPECT_EQ(backward(str::lines(s)), lines);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
