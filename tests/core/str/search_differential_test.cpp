// Every searcher against a naive search on random and adversarial inputs (fixed
// seeds): all matches forwards and backwards, steps that partition the haystack,
// searches from both ends at once, and find/rfind against std::string_view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "tests/core/str/search_support.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using namespace search_test;

std::string show(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return "\"" + out + "\"";
}

std::vector<ByteRange> seek_all(auto& s, bool backward) {
  std::vector<ByteRange> out;
  for (;;) {
    Option<ByteRange> m = backward ? s.seek_match_back() : s.seek_match();
    if (m.is_none()) return out;
    out.push_back(*m);
    if (out.size() > s.haystack().len() + 2) {
      ADD_FAILURE() << "seek_match does not end";
      return out;
    }
  }
}

// Random interleaving of the four ways to advance, from both ends. Checks that the
// cursors never cross, that `next` / `next_back` steps continue from their cursor,
// and that both sides end Done at the same place. Returns every match found.
template <class S>
std::vector<ByteRange> run_mixed(S& s, std::mt19937& rng, const std::string& what) {
  const usize len = s.haystack().len();
  usize front = 0, back = len;
  bool front_done = false, back_done = false;
  std::vector<ByteRange> found;
  for (usize guard = 0; guard < 4 * len + 16 && !(front_done && back_done); ++guard) {
    unsigned op = rng() % 4;
    if (op < 2 && front_done) op += 2;
    if (op >= 2 && back_done) op -= 2;
    if (op == 0) {
      SearchStep step = s.next();
      if (step.is_done()) {
        EXPECT_EQ(front, back) << what << ": forward Done before meeting the back cursor";
        front_done = true;
        continue;
      }
      EXPECT_EQ(step.start, front) << what;
      EXPECT_LE(step.end, back) << what << ": forward step crosses the back cursor";
      front = step.end;
      if (step.is_match()) found.push_back(step.range());
    } else if (op == 1) {
      Option<ByteRange> m = s.seek_match();
      if (m.is_none()) {
        front = back;
        continue;
      }
      EXPECT_GE(m->start, front) << what;
      EXPECT_LE(m->end, back) << what << ": forward match crosses the back cursor";
      front = m->end;
      found.push_back(*m);
    } else if (op == 2) {
      SearchStep step = s.next_back();
      if (step.is_done()) {
        EXPECT_EQ(front, back) << what << ": backward Done before meeting the front cursor";
        back_done = true;
        continue;
      }
      EXPECT_EQ(step.end, back) << what;
      EXPECT_GE(step.start, front) << what << ": backward step crosses the front cursor";
      back = step.start;
      if (step.is_match()) found.push_back(step.range());
    } else {
      Option<ByteRange> m = s.seek_match_back();
      if (m.is_none()) {
        back = front;
        continue;
      }
      EXPECT_LE(m->end, back) << what;
      EXPECT_GE(m->start, front) << what << ": backward match crosses the front cursor";
      back = m->start;
      found.push_back(*m);
    }
    if (::testing::Test::HasFailure()) return found;
  }
  EXPECT_TRUE(front_done && back_done) << what << ": no Done from both ends";
  return found;
}

// All the checks of one needle in one haystack.
void check_str_search(const std::string& h, const std::string& n, std::mt19937& rng) {
  const std::string what = "needle " + show(n) + " in " + show(h);
  const std::vector<usize> fw = naive_forward(h, n), bw = naive_backward(h, n);

  {
    StrSearcher s(view(h), view(n));
    EXPECT_EQ(starts(collect_steps(s, false, what)), fw) << what << " (next)";
  }
  {
    StrSearcher s(view(h), view(n));
    EXPECT_EQ(starts(collect_steps(s, true, what)), bw) << what << " (next_back)";
  }
  {
    StrSearcher s(view(h), view(n));
    EXPECT_EQ(starts(seek_all(s, false)), fw) << what << " (seek_match)";
  }
  {
    StrSearcher s(view(h), view(n));
    EXPECT_EQ(starts(seek_all(s, true)), bw) << what << " (seek_match_back)";
  }

  // The one-shot searches against the C++ library.
  std::string_view hv(h);
  usize sv_first = hv.find(n), sv_last = hv.rfind(n);
  Option<usize> first = zorv::str::find(Str(h), Str(n));
  Option<usize> last = zorv::str::rfind(Str(h), Str(n));
  EXPECT_EQ(first.is_some() ? *first : std::string_view::npos, sv_first) << what << " (find)";
  EXPECT_EQ(last.is_some() ? *last : std::string_view::npos, sv_last) << what << " (rfind)";

  // Both ends at once: every match is a real occurrence and none overlap.
  {
    StrSearcher s(view(h), view(n));
    std::vector<ByteRange> found = run_mixed(s, rng, what + " (mixed)");
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    for (usize i = 0; i < found.size(); ++i) {
      EXPECT_EQ(hv.substr(found[i].start, found[i].end - found[i].start), n) << what << " (mixed)";
      if (i > 0 && !n.empty()) EXPECT_LE(found[i - 1].end, found[i].start) << what << " (mixed overlap)";
    }
    if (n.empty()) {
      // Every boundary exactly once.
      std::vector<usize> got = starts(found);
      EXPECT_EQ(got, fw) << what << " (mixed)";
    }
  }

  // The factorization: a short period is a true period of the needle, the byte set
  // holds every needle byte.
  if (!n.empty()) {
    StrSearcher s(view(h), view(n));
    ASSERT_EQ(s.searcher().kind, StrSearcherImpl::Kind::TwoWay);
    const TwoWaySearcher& t = s.searcher().two_way;
    EXPECT_LT(t.crit_pos, n.size()) << what;
    if (!t.is_long_period()) {
      for (usize i = 0; i + t.period < n.size(); ++i)
        ASSERT_EQ(n[i], n[i + t.period]) << what << ": period " << t.period << " is not a period";
    }
    for (unsigned char b : n) ASSERT_TRUE(t.byteset_contains(b)) << what << ": byte set lacks " << int(b);
  }
}

TEST(StrSearcherDifferential, RandomAndAdversarialNeedles) {
  TextGen g(20240611);
  const auto& abcs = alphabets();
  for (int iter = 0; iter < 2500 && !::testing::Test::HasFailure(); ++iter) {
    const auto& abc = abcs[iter % abcs.size()];
    std::string h;
    switch (g.below(3)) {
      case 0: h = g.random(abc, g.below(120)); break;
      case 1: h = g.random(abc, g.below(400)); break;
      default: h = g.periodic(g.random(abc, 1 + g.below(4)), g.below(60), g.below(2), abc); break;
    }
    std::string n;
    switch (g.below(7)) {
      case 0: n = g.substring(h, 12); break;
      case 1: n = g.random(abc, 1 + g.below(6)); break;
      case 2:  // periodic needle, maybe broken at the end
        n = g.periodic(g.random(abc, 1 + g.below(3)), 1 + g.below(6), g.below(2), abc);
        break;
      case 3: {  // long period: a run and a different symbol ("aaab"), or its mirror
        std::string unit = abc[g.below(abc.size())], other = abc[g.below(abc.size())];
        n = g.periodic(unit, 1 + g.below(8), false, abc);
        n = g.below(2) ? n + other : other + n;
        break;
      }
      case 4:  // repeated prefix of a substring ("abcab" + "abcab" + tail)
        n = g.substring(h, 5);
        n = n + n + g.random(abc, g.below(3));
        break;
      case 5: n = g.substring(h, 64); break;
      default: n = g.below(4) == 0 ? "" : g.random(abc, 1 + g.below(20)); break;
    }
    check_str_search(h, n, g.rng());
  }
}

// The texts on which a naive or a faulty Two-Way search goes wrong or goes
// quadratic: long runs with a late difference, and the two cases of the Part's
// own examples, on longer inputs.
TEST(StrSearcherDifferential, ClassicHardCases) {
  std::mt19937 rng(7);
  const std::string run(300, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {run, std::string(30, 'a') + "b"},
      {run, "b" + std::string(30, 'a')},
      {run + "b" + run, std::string(30, 'a') + "b" + std::string(30, 'a')},
      {run, std::string(301, 'a')},
      {run, "aa"},
      {"abcabcabcd", "abcd"},
      {"abaabab", "abab"},
      {"abcabcabcabcabcd" + run, "abcabcd"},
      {"aabaabaabaaab", "aabaaab"},
      {"zzzzyzyzyzyzy", "zyzy"},
      {std::string("\xC3\xA9\xC3\xA9\xC3\xAA\xC3\xA9", 8), std::string("\xC3\xA9\xC3\xAA", 4)},
      {std::string(64, 'x') + std::string("\xF0\x9F\x98\x80"), std::string("x\xF0\x9F\x98\x80")},
  };
  for (const auto& [h, n] : cases) check_str_search(h, n, rng);
}

TEST(StrSearcherDifferential, EmptyNeedleAndHaystack) {
  std::mt19937 rng(3);
  for (const char* h : {"", "a", "\xC3\xA9", "a\xC3\xA9", "\xF0\x9F\x98\x80z\xEA\x81\x81"}) {
    check_str_search(h, "", rng);
    check_str_search("", h, rng);
  }
}

// ---- the one-shot find / rfind ---------------------------------------------------------

void check_find(const std::string& h, const std::string& n, const std::string& what) {
  Option<usize> first = zorv::str::find(view(h), view(n));
  Option<usize> last = zorv::str::rfind(view(h), view(n));
  EXPECT_EQ(first.is_some() ? *first : std::string::npos, h.find(n)) << what << " (find)";
  EXPECT_EQ(last.is_some() ? *last : std::string::npos, h.rfind(n)) << what << " (rfind)";
}

// Every haystack length around the 16- and 64-position blocks of the vectorised
// filter, with the needle at the start, at the end, somewhere, or nowhere.
TEST(FindDifferential, BlockEdgesOfTheFilter) {
  TextGen g(5);
  const std::vector<std::string> ab = {"a", "b"};
  for (usize n : {2, 3, 15, 16, 17, 33, 63, 64, 65}) {
    for (usize len = 0; len <= 160; ++len) {
      std::string needle = g.random(ab, n - 1) + "c";
      if (g.below(2)) needle = "c" + needle.substr(1);
      std::string h = g.random(ab, len);
      int where = int(g.below(4));
      if (len >= n && where < 3) {
        usize at = where == 0 ? 0 : where == 1 ? len - n : g.below(len - n + 1);
        h.replace(at, n, needle);
        if (g.below(2) && len >= 2 * n) h.replace(g.below(len - 2 * n + 1), n, needle);  // a second copy
      }
      check_find(h, needle, "len " + std::to_string(len) + " needle " + needle);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Input where nearly every position passes the filter and fails late: the search
// gives up the filter and finishes with Two-Way, and still finds what
// std::string_view finds.
TEST(FindDifferential, FilterDefeatingInputFallsBackToTwoWay) {
  auto rep = [](const std::string& u, usize k) {
    std::string out;
    for (usize i = 0; i < k; ++i) out += u;
    return out;
  };
  const std::string fw_needle = rep("qz", 20) + "qq";  // the filter tests 'q' then 'z'
  const std::string bw_needle = "qq" + rep("zq", 20);
  // Every even position up to well past where the filter gives up (a few hundred
  // bytes in), from either end.
  const std::string text = rep("qz", 1500);
  const usize last = text.size() - fw_needle.size();
  std::vector<usize> places;
  for (usize at = 0; at <= 800; at += 2) {
    places.push_back(at);
    places.push_back(last - at);
  }
  for (usize at : places) {
    const std::string& h = text;
    check_find(h, fw_needle, "no occurrence");
    check_find(h, bw_needle, "no occurrence");
    std::string f = h, b = h;
    f.replace(at, fw_needle.size(), fw_needle);
    b.replace(at, bw_needle.size(), bw_needle);
    check_find(f, fw_needle, "forward needle at " + std::to_string(at));
    check_find(b, bw_needle, "backward needle at " + std::to_string(at));
  }
}

// The searcher's seek_match / seek_match_back use the same filter, with one credit
// for the whole iteration: matches among filter-defeating text, found from either
// end, with steps and seeks mixed.
TEST(FindDifferential, SearcherSeeksThroughFilterDefeatingText) {
  auto rep = [](const std::string& u, usize k) {
    std::string out;
    for (usize i = 0; i < k; ++i) out += u;
    return out;
  };
  const std::string needle = rep("qz", 20) + "qq";
  std::mt19937 rng(17);
  for (usize gap : {usize(0), usize(3), usize(7), usize(40)}) {
    const std::string h = rep(rep("qz", 20) + "qq" + rep("qz", gap), 50) + rep("qz", 30);
    const std::vector<usize> fw = naive_forward(h, needle), bw = naive_backward(h, needle);
    StrSearcher a(view(h), view(needle));
    EXPECT_EQ(starts(seek_all(a, false)), fw) << "gap " << gap;
    StrSearcher b(view(h), view(needle));
    EXPECT_EQ(starts(seek_all(b, true)), bw) << "gap " << gap;
    StrSearcher c(view(h), view(needle));
    for (const ByteRange& m : run_mixed(c, rng, "gap " + std::to_string(gap)))
      EXPECT_EQ(h.compare(m.start, needle.size(), needle), 0) << "gap " << gap;
  }
}

TEST(FindDifferential, CharactersFoundByTheirEncoding) {
  TextGen g(11);
  const auto& mb = alphabets().back();
  const char32_t needles[] = {U'a', U'\u00E9', U'\u00EA', U'\u00A9', U'\uA041', U'\U0001F600', U'\u0301', U'z'};
  for (int iter = 0; iter < 500; ++iter) {
    std::string h = g.random(mb, g.below(200));
    for (char32_t c : needles) {
      char enc[4];
      std::string e(enc, zorv::str::encode_utf8(c, enc));
      Option<usize> first = zorv::str::find(view(h), c), last = zorv::str::rfind(view(h), c);
      ASSERT_EQ(first.is_some() ? *first : std::string::npos, h.find(e)) << show(h);
      ASSERT_EQ(last.is_some() ? *last : std::string::npos, h.rfind(e)) << show(h);
    }
  }
  // Values that are not characters are never found.
  EXPECT_TRUE(zorv::str::find(Str("a\xF0\x90\x80\x80"), char32_t(0x410000)).is_none());
  EXPECT_TRUE(zorv::str::rfind(Str("a\xED\xA0\x80"), char32_t(0xD800)).is_none());
}

// ---- character, set and predicate searchers ------------------------------------------

// The scalar values of `h` with their byte ranges, decoded independently.
std::vector<std::pair<char32_t, ByteRange>> decode_all(std::string_view h) {
  std::vector<std::pair<char32_t, ByteRange>> out;
  usize i = 0;
  while (i < h.size()) {
    unsigned char b = h[i];
    usize w = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = w == 1 ? b : w == 2 ? (b & 0x1F) : w == 3 ? (b & 0x0F) : (b & 0x07);
    for (usize k = 1; k < w; ++k) c = (c << 6) | (static_cast<unsigned char>(h[i + k]) & 0x3F);
    out.push_back({c, {i, i + w}});
    i += w;
  }
  return out;
}

template <class Make, class Eq>
void check_char_searcher(const std::string& h, Make make, Eq eq, std::mt19937& rng, const std::string& what) {
  std::vector<ByteRange> want;
  for (auto& [c, r] : decode_all(h))
    if (eq(c)) want.push_back(r);
  std::vector<ByteRange> want_back(want.rbegin(), want.rend());

  auto s1 = make(h);
  EXPECT_EQ(collect_steps(s1, false, what), want) << what << " (next)";
  auto s2 = make(h);
  EXPECT_EQ(collect_steps(s2, true, what), want_back) << what << " (next_back)";
  auto s3 = make(h);
  EXPECT_EQ(seek_all(s3, false), want) << what << " (seek_match)";
  auto s4 = make(h);
  EXPECT_EQ(seek_all(s4, true), want_back) << what << " (seek_match_back)";

  // Double-ended: from both ends at once the matches are exactly the same set.
  auto s5 = make(h);
  std::vector<ByteRange> found = run_mixed(s5, rng, what + " (mixed)");
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.start < b.start; });
  EXPECT_EQ(found, want) << what << " (mixed)";
}

TEST(CharSearchersDifferential, CharacterSetAndPredicate) {
  TextGen g(99);
  // Needles that occur, and ones that share bytes with what occurs: ê/é/© share
  // lead or last bytes; U+0301 and U+00A9 end in bytes that occur inside others.
  const char32_t needles[] = {U'a', U'b', U'\u00E9', U'\u00EA', U'\u00A9', U'\uA041', U'\U0001F600', U'\u0301', U'z'};
  const auto& abcs = alphabets();
  for (int iter = 0; iter < 600 && !::testing::Test::HasFailure(); ++iter) {
    const auto& abc = abcs[iter % 2 == 0 ? abcs.size() - 1 : iter % abcs.size()];
    std::string h = g.random(abc, g.below(iter % 5 == 0 ? 300 : 40));
    char32_t c = needles[g.below(std::size(needles))];
    std::string what = "char U+" + std::to_string(u32(c)) + " in " + show(h);
    check_char_searcher(
        h, [c](const std::string& t) { return CharSearcher(view(t), c); }, [c](char32_t x) { return x == c; }, g.rng(),
        what);

    const char32_t set[] = {needles[g.below(std::size(needles))], needles[g.below(std::size(needles))]};
    check_char_searcher(
        h, [&](const std::string& t) { return CharSliceSearcher(view(t), Slice<const char32_t>(set)); },
        [&](char32_t x) { return x == set[0] || x == set[1]; }, g.rng(), "set in " + show(h));

    auto pred = [](char32_t x) { return x >= 0x80 && x != 0xE9; };
    check_char_searcher(
        h, [&](const std::string& t) { return CharPredicateSearcher<decltype(pred)>(view(t), pred); }, pred, g.rng(),
        "predicate in " + show(h));
  }
}

}  // namespace
