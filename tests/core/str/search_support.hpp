// Shared by the string-search tests: naive reference searches, step collection with
// the partition checks, and generators of random and adversarial texts.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace zorv::str::pattern {
// Readable failure messages.
inline void PrintTo(const SearchStep& s, std::ostream* os) {
  if (s.is_done()) *os << "Done";
  else *os << (s.is_match() ? "Match(" : "Reject(") << s.start << ", " << s.end << ")";
}
inline void PrintTo(const ByteRange& r, std::ostream* os) { *os << "(" << r.start << ", " << r.end << ")"; }
}  // namespace zorv::str::pattern

namespace search_test {

// The names the search tests use unqualified (`using namespace search_test;`).
using zorv::Option;
using zorv::Slice;
using zorv::Str;
using zorv::u32;
using zorv::u8;
using zorv::usize;
using zorv::str::pattern::ByteRange;
using zorv::str::pattern::CharPredicateSearcher;
using zorv::str::pattern::CharSearcher;
using zorv::str::pattern::CharSliceSearcher;
using zorv::str::pattern::MultiCharEqSearcher;
using zorv::str::pattern::SearchStep;
using zorv::str::pattern::StrSearcher;
using zorv::str::pattern::StrSearcherImpl;
using zorv::str::pattern::TwoWaySearcher;
using zorv_test::debug;

// The steps a searcher's test expects, written short.
constexpr SearchStep M(usize a, usize b) { return SearchStep::Match(a, b); }
constexpr SearchStep R(usize a, usize b) { return SearchStep::Reject(a, b); }
constexpr SearchStep DONE = SearchStep::Done();

// Every step of a searcher in one direction, up to and including Done.
template <class S>
std::vector<SearchStep> steps(S s, bool backward) {
  std::vector<SearchStep> out;
  for (int guard = 0; guard < 100; ++guard) {
    out.push_back(backward ? s.next_back() : s.next());
    if (out.back().is_done()) break;
  }
  return out;
}

// A view of a std::string (which converts to Str only through std::string_view).
inline zorv::Str view(const std::string& s) { return zorv::Str(std::string_view(s)); }

inline bool is_boundary(std::string_view s, usize i) {
  return i == 0 || i == s.size() || (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80);
}

// Leftmost non-overlapping occurrences, front to back; an empty needle matches at
// every character boundary.
inline std::vector<usize> naive_forward(std::string_view h, std::string_view n) {
  std::vector<usize> out;
  if (n.empty()) {
    for (usize i = 0; i <= h.size(); ++i)
      if (is_boundary(h, i)) out.push_back(i);
    return out;
  }
  usize i = 0;
  while (i + n.size() <= h.size()) {
    if (h.compare(i, n.size(), n) == 0) {
      out.push_back(i);
      i += n.size();
    } else {
      ++i;
    }
  }
  return out;
}

// Rightmost non-overlapping occurrences, back to front (start indices).
inline std::vector<usize> naive_backward(std::string_view h, std::string_view n) {
  std::vector<usize> out;
  if (n.empty()) {
    for (usize i = h.size() + 1; i-- > 0;)
      if (is_boundary(h, i)) out.push_back(i);
    return out;
  }
  usize j = h.size();
  while (j >= n.size()) {
    if (h.compare(j - n.size(), n.size(), n) == 0) {
      out.push_back(j - n.size());
      j -= n.size();
    } else {
      --j;
    }
  }
  return out;
}

// Takes steps until Done, checking that they partition the haystack (front to back,
// or back to front) on character boundaries and that rejects are not empty. Returns
// the matches (start, end) in the order found. Fails the current test on a fault.
template <class S>
std::vector<ByteRange> collect_steps(S& s, bool backward, const std::string& what) {
  std::string_view h = s.haystack();
  std::vector<ByteRange> matches;
  usize cursor = backward ? h.size() : 0;
  for (usize guard = 0; guard <= 4 * h.size() + 8; ++guard) {
    SearchStep step = backward ? s.next_back() : s.next();
    if (step.is_done()) {
      EXPECT_EQ(cursor, backward ? 0 : h.size()) << what << ": Done before the steps cover the haystack";
      // Done stays Done.
      EXPECT_TRUE((backward ? s.next_back() : s.next()).is_done()) << what;
      return matches;
    }
    if (backward) {
      EXPECT_EQ(step.end, cursor) << what << ": backward step does not continue the previous one";
      cursor = step.start;
    } else {
      EXPECT_EQ(step.start, cursor) << what << ": forward step does not continue the previous one";
      cursor = step.end;
    }
    EXPECT_LE(step.start, step.end) << what;
    EXPECT_LE(step.end, h.size()) << what;
    EXPECT_TRUE(is_boundary(h, step.start) && is_boundary(h, step.end))
        << what << ": step off a character boundary at " << step.start << ".." << step.end;
    if (step.is_reject()) EXPECT_LT(step.start, step.end) << what << ": empty reject";
    if (step.is_match()) matches.push_back(step.range());
    if (::testing::Test::HasFailure()) return matches;
  }
  ADD_FAILURE() << what << ": no Done after " << 4 * h.size() + 8 << " steps";
  return matches;
}

inline std::vector<usize> starts(const std::vector<ByteRange>& ms) {
  std::vector<usize> out;
  for (const ByteRange& m : ms) out.push_back(m.start);
  return out;
}

// Texts over a small alphabet: symbols are strings (possibly multi-byte characters).
class TextGen {
 public:
  explicit TextGen(unsigned seed) : rng_(seed) {}

  usize below(usize n) { return n == 0 ? 0 : std::uniform_int_distribution<usize>(0, n - 1)(rng_); }

  std::string random(const std::vector<std::string>& alphabet, usize symbols) {
    std::string out;
    for (usize i = 0; i < symbols; ++i) out += alphabet[below(alphabet.size())];
    return out;
  }
  // `unit` repeated until the text has `symbols` copies, then possibly one symbol
  // changed (periodic needles and near-misses of them).
  std::string periodic(const std::string& unit, usize copies, bool perturb, const std::vector<std::string>& alphabet) {
    std::string out;
    for (usize i = 0; i < copies; ++i) out += unit;
    if (perturb && !out.empty()) out += alphabet[below(alphabet.size())];
    return out;
  }
  // A substring of `h` on character boundaries (so it occurs at least once).
  std::string substring(const std::string& h, usize max_len) {
    if (h.empty()) return "";
    usize a = below(h.size() + 1), b = a + below(max_len + 1);
    if (b > h.size()) b = h.size();
    while (!is_boundary(h, a)) --a;
    while (!is_boundary(h, b)) ++b;
    return h.substr(a, b - a);
  }

  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

inline const std::vector<std::vector<std::string>>& alphabets() {
  static const std::vector<std::vector<std::string>> a = {
      {"a", "b"},
      {"a", "b", "c"},
      {"a", "b", "c", "d", "e", "f", "g", "h"},
      // Multi-byte characters sharing lead and last bytes, so byte-level near
      // misses abound: é (C3 A9), ê (C3 AA), © (C2 A9), ꁁ (EA 81 81), 😀 (F0 9F 98 80).
      {"a", "\xC3\xA9", "\xC3\xAA", "\xC2\xA9", "\xEA\x81\x81", "\xF0\x9F\x98\x80"},
  };
  return a;
}

}  // namespace search_test
