// Searching in string views: find, split, trim and friends, for any pattern.
//
//   str::find(s, "needle")                   Option<usize>: byte index of the first match
//   str::rfind(s, U'é')                      ... of the last match
//   str::contains(s, p), starts_with, ends_with, strip_prefix, strip_suffix
//   for (Str part : str::split(s, U',')) ...                 also rsplit, splitn,
//   for (Str part : str::split_terminator(s, "\n")) ...      rsplitn, split_inclusive,
//   str::split_once(s, '=')                                   rsplit_once
//   for (Str m : str::matches(s, is_digit)) ...               also rmatches
//   for (auto [i, m] : str::match_indices(s, "ab")) ...       also rmatch_indices
//   str::trim_matches(s, U'x'), trim_start_matches, trim_end_matches
//   str::trim(s), trim_start, trim_end                        Unicode White_Space
//   for (Str word : str::split_whitespace(s)) ...             non-empty, any White_Space
//   for (Str line : str::lines(s)) ...                        "\n" or "\r\n" endings
//   str::replace(s, from, to) -> String                       zorv/alloc/str_replace.hpp
//
// A pattern is one of
//   - a string: anything that converts to `Str` or `std::string_view` (literals,
//     `String`, `std::string`); the empty string matches at every character boundary;
//   - a character: `char32_t` (or an ASCII `char`);
//   - a set of characters: a `Slice<const char32_t>`, `std::span<const char32_t>` or
//     an array of `char32_t`; a trailing U'\0' of an array is its terminator (so
//     U"abc" is the set {a, b, c}) and not part of the set;
//   - a predicate: anything callable as `bool f(char32_t)`.
// All indices are byte offsets and every piece returned is a view of the haystack on
// character boundaries. Matches never overlap: a search resumes after each match.
//
// Lifetimes: the iterators borrow the haystack, and for a string or set pattern also
// the pattern's characters; both must outlive the iterator (a temporary
// `std::string` as pattern of a range-for is gone before the loop body runs).
// Predicates are copied into the iterator.
//
// The iterators are small values with `Option<Str> next()` (and `next_back()` where
// the pattern allows searching from both ends with the same result: characters,
// sets and predicates, not strings); they work with range-for, which walks a copy.
#pragma once

#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zorv/core/char/methods.hpp"
#include "zorv/core/str/char_searcher.hpp"
#include "zorv/core/str/iter_range.hpp"
#include "zorv/core/str/multi_char_searcher.hpp"
#include "zorv/core/str/two_way.hpp"

namespace zorv::str {

namespace pattern {

namespace internal {
template <class P>
concept CharLike = std::is_same_v<P, char32_t> || std::is_same_v<P, char> || std::is_same_v<P, char8_t>;
template <class P>
concept StrLike = !CharLike<P> && (std::is_convertible_v<const P&, Str> ||
                                   std::is_convertible_v<const P&, std::string_view>);
template <class P>
concept CharSetLike = !CharLike<P> && !StrLike<P> && std::is_convertible_v<const P&, Slice<const char32_t>>;
template <class P>
concept PredicateLike = !CharLike<P> && !StrLike<P> && !CharSetLike<P> &&
                        std::is_invocable_r_v<bool, std::decay_t<P>&, char32_t>;

template <CharLike P>
constexpr char32_t as_char(P c) {
  if constexpr (std::is_same_v<P, char32_t>) return c;
  else return char32_t(static_cast<unsigned char>(c));
}
template <StrLike P>
constexpr Str as_str(const P& s) {
  if constexpr (std::is_convertible_v<const P&, Str>) return Str(s);
  else return Str(std::string_view(s));
}
template <CharSetLike P>
constexpr Slice<const char32_t> as_char_set(const P& p) {
  Slice<const char32_t> set = p;
  if constexpr (std::is_array_v<P>) {
    if (set.len() > 0 && set.data()[set.len() - 1] == U'\0') set = Slice<const char32_t>(set.data(), set.len() - 1);
  }
  return set;
}
}  // namespace internal

// Whether `P` can be searched for (see the list at the top of this file).
template <class P>
concept Pattern = internal::CharLike<P> || internal::StrLike<P> || internal::CharSetLike<P> ||
                  internal::PredicateLike<P>;

// The searcher of pattern `p` over `haystack`: `CharSearcher`, `StrSearcher`,
// `CharSliceSearcher` or `CharPredicateSearcher`.
template <Pattern P>
auto into_searcher(Str haystack, const P& p) {
  if constexpr (internal::CharLike<P>) return CharSearcher(haystack, internal::as_char(p));
  else if constexpr (internal::StrLike<P>) return StrSearcher(haystack, internal::as_str(p));
  else if constexpr (internal::CharSetLike<P>) return CharSliceSearcher(haystack, internal::as_char_set(p));
  else return CharPredicateSearcher<std::decay_t<P>>(haystack, p);
}

template <class P>
using SearcherOf = decltype(into_searcher(Str(), std::declval<const P&>()));

}  // namespace pattern

namespace internal {
// Substring search on the bytes: the index of the first (last) occurrence of
// `needle` in `haystack`, `Some(0)` (`Some(len)`) for an empty needle. Linear in the
// haystack; vectorised for text (zorv/core/str/str_ops.cpp).
ZORV_API Option<usize> find_str(Str haystack, Str needle);
ZORV_API Option<usize> rfind_str(Str haystack, Str needle);
// The same for the UTF-8 form of one character (none for a value that is not a
// scalar value): in valid UTF-8 the form occurs only where the character does.
ZORV_API Option<usize> find_char(Str haystack, char32_t c);
ZORV_API Option<usize> rfind_char(Str haystack, char32_t c);

inline Str sub(Str s, usize from, usize to) { return s.slice_unchecked(from, to - from); }
}  // namespace internal

// A match and where it starts. Debug: "(3, \"ab\")".
struct MatchIndex {
  usize index;
  Str text;

  friend constexpr bool operator==(const MatchIndex& a, const MatchIndex& b) {
    return a.index == b.index && a.text == b.text;
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("").field(index).field(text).finish(); }
};

// ---- finding ------------------------------------------------------------------------

// The byte index where the first match of `pat` in `haystack` starts, or None. Linear
// in the haystack.
template <pattern::Pattern P>
Option<usize> find(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    return internal::find_str(haystack, pattern::internal::as_str(pat));
  } else if constexpr (pattern::internal::CharLike<P>) {
    return internal::find_char(haystack, pattern::internal::as_char(pat));
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    Option<pattern::ByteRange> m = s.seek_match();
    if (m.is_none()) return None;
    return Some(m->start);
  }
}

// The byte index where the last match of `pat` in `haystack` starts, or None.
template <pattern::Pattern P>
Option<usize> rfind(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    return internal::rfind_str(haystack, pattern::internal::as_str(pat));
  } else if constexpr (pattern::internal::CharLike<P>) {
    return internal::rfind_char(haystack, pattern::internal::as_char(pat));
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    Option<pattern::ByteRange> m = s.seek_match_back();
    if (m.is_none()) return None;
    return Some(m->start);
  }
}

// Whether `pat` matches somewhere in `haystack`.
template <pattern::Pattern P>
bool contains(Str haystack, const P& pat) {
  return find(haystack, pat).is_some();
}

// Whether `haystack` begins with a match of `pat`.
template <pattern::Pattern P>
bool starts_with(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    Str n = pattern::internal::as_str(pat);
    return n.len() <= haystack.len() && std::memcmp(haystack.data(), n.data(), n.len()) == 0;
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    pattern::SearchStep step = s.next();
    return step.is_match() && step.start == 0;
  }
}

// Whether `haystack` ends with a match of `pat`.
template <pattern::Pattern P>
bool ends_with(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    Str n = pattern::internal::as_str(pat);
    return n.len() <= haystack.len() &&
           std::memcmp(haystack.data() + haystack.len() - n.len(), n.data(), n.len()) == 0;
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    pattern::SearchStep step = s.next_back();
    return step.is_match() && step.end == haystack.len();
  }
}

// `haystack` without the match of `pat` at its start, or None if it does not start
// with one.
template <pattern::Pattern P>
Option<Str> strip_prefix(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    Str n = pattern::internal::as_str(pat);
    if (!starts_with(haystack, n)) return None;
    return Some(internal::sub(haystack, n.len(), haystack.len()));
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    pattern::SearchStep step = s.next();
    if (!step.is_match() || step.start != 0) return None;
    return Some(internal::sub(haystack, step.end, haystack.len()));
  }
}

// `haystack` without the match of `pat` at its end, or None.
template <pattern::Pattern P>
Option<Str> strip_suffix(Str haystack, const P& pat) {
  if constexpr (pattern::internal::StrLike<P>) {
    Str n = pattern::internal::as_str(pat);
    if (!ends_with(haystack, n)) return None;
    return Some(internal::sub(haystack, 0, haystack.len() - n.len()));
  } else {
    auto s = pattern::into_searcher(haystack, pat);
    pattern::SearchStep step = s.next_back();
    if (!step.is_match() || step.end != haystack.len()) return None;
    return Some(internal::sub(haystack, 0, step.start));
  }
}

// The text before and after the first match of `pat`, or None without a match.
template <pattern::Pattern P>
Option<std::pair<Str, Str>> split_once(Str haystack, const P& pat) {
  auto s = pattern::into_searcher(haystack, pat);
  Option<pattern::ByteRange> m = s.seek_match();
  if (m.is_none()) return None;
  return Some(std::pair<Str, Str>(internal::sub(haystack, 0, m->start), internal::sub(haystack, m->end, haystack.len())));
}

// The text before and after the last match of `pat`, or None.
template <pattern::Pattern P>
Option<std::pair<Str, Str>> rsplit_once(Str haystack, const P& pat) {
  auto s = pattern::into_searcher(haystack, pat);
  Option<pattern::ByteRange> m = s.seek_match_back();
  if (m.is_none()) return None;
  return Some(std::pair<Str, Str>(internal::sub(haystack, 0, m->start), internal::sub(haystack, m->end, haystack.len())));
}

// ---- trimming -----------------------------------------------------------------------

// `haystack` without the matches of `pat` repeated at its start.
template <pattern::Pattern P>
Str trim_start_matches(Str haystack, const P& pat) {
  auto s = pattern::into_searcher(haystack, pat);
  usize i = haystack.len();
  if (Option<pattern::ByteRange> r = s.seek_reject()) i = r->start;
  return internal::sub(haystack, i, haystack.len());
}

// `haystack` without the matches of `pat` repeated at its end.
template <pattern::Pattern P>
Str trim_end_matches(Str haystack, const P& pat) {
  auto s = pattern::into_searcher(haystack, pat);
  usize j = 0;
  if (Option<pattern::ByteRange> r = s.seek_reject_back()) j = r->end;
  return internal::sub(haystack, 0, j);
}

// `haystack` without the matches of `pat` repeated at either end. For a string
// pattern this is `trim_end_matches(trim_start_matches(haystack, pat), pat)`.
template <pattern::Pattern P>
Str trim_matches(Str haystack, const P& pat) {
  using S = pattern::SearcherOf<P>;
  if constexpr (pattern::DoubleEndedSearcher<S>) {
    S s = pattern::into_searcher(haystack, pat);
    usize i = 0, j = 0;
    if (Option<pattern::ByteRange> r = s.seek_reject()) {
      i = r->start;
      j = r->end;
    }
    if (Option<pattern::ByteRange> r = s.seek_reject_back()) j = r->end;
    return internal::sub(haystack, i, j);
  } else {
    return trim_end_matches(trim_start_matches(haystack, pat), pat);
  }
}

// ---- splitting ----------------------------------------------------------------------

namespace internal {

// The state shared by the splitting iterators: the pieces not yet returned lie in
// [start, end).
template <class S>
class SplitInternal {
 public:
  SplitInternal(S matcher, bool allow_trailing_empty)
      : start_(0),
        end_(matcher.haystack().len()),
        matcher_(static_cast<S&&>(matcher)),
        allow_trailing_empty_(allow_trailing_empty),
        finished_(false) {}

  Str haystack() const { return matcher_.haystack(); }

  Option<Str> get_end() {
    if (finished_) return None;
    finished_ = true;
    if (allow_trailing_empty_ || end_ > start_) return Some(sub(haystack(), start_, end_));
    return None;
  }

  Option<Str> next() { return next_piece(false); }
  Option<Str> next_back() { return next_back_piece(false); }
  // As next / next_back, each piece keeping the match that ends it.
  Option<Str> next_inclusive() { return next_piece(true); }
  Option<Str> next_back_inclusive() { return next_back_piece(true); }

  // The text not yet split, or None once the iteration has finished.
  Option<Str> remainder() const {
    if (finished_) return None;
    return Some(sub(haystack(), start_, end_));
  }

  const S& searcher() const { return matcher_; }

 private:
  Option<Str> next_piece(bool inclusive) {
    if (finished_) return None;
    if (Option<pattern::ByteRange> m = matcher_.seek_match()) {
      Str piece = sub(haystack(), start_, inclusive ? m->end : m->start);
      start_ = m->end;
      return Some(piece);
    }
    return get_end();
  }

  Option<Str> next_back_piece(bool inclusive) {
    if (finished_) return None;
    if (!allow_trailing_empty_) {
      // The empty piece after a final match is not a piece; everything else is.
      allow_trailing_empty_ = true;
      Option<Str> last = next_back_piece(inclusive);
      if (last.is_some() && !last->is_empty()) return last;
      if (finished_) return None;
    }
    if (Option<pattern::ByteRange> m = matcher_.seek_match_back()) {
      Str piece = sub(haystack(), m->end, end_);
      end_ = inclusive ? m->end : m->start;
      return Some(piece);
    }
    finished_ = true;
    return Some(sub(haystack(), start_, end_));
  }

  usize start_;
  usize end_;
  S matcher_;
  bool allow_trailing_empty_;
  bool finished_;
};

}  // namespace internal

// The pieces between matches, from the front. From `split` (every piece, a trailing
// empty one too) and `split_terminator` (no empty piece after a final match).
template <class S>
class Split : public zorv::internal::NextRange<Split<S>, Str> {
 public:
  Split(S s, bool allow_trailing_empty) : inner_(static_cast<S&&>(s), allow_trailing_empty) {}
  Option<Str> next() { return inner_.next(); }
  Option<Str> next_back()
    requires pattern::DoubleEndedSearcher<S>
  {
    return inner_.next_back();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  internal::SplitInternal<S> inner_;
};

// The pieces between matches, from the back (`rsplit`, `rsplit_terminator`).
template <class S>
class RSplit : public zorv::internal::NextRange<RSplit<S>, Str> {
 public:
  RSplit(S s, bool allow_trailing_empty) : inner_(static_cast<S&&>(s), allow_trailing_empty) {}
  Option<Str> next() { return inner_.next_back(); }
  Option<Str> next_back()
    requires pattern::DoubleEndedSearcher<S>
  {
    return inner_.next();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  internal::SplitInternal<S> inner_;
};

// The pieces, each with the match that ends it (`split_inclusive`).
template <class S>
class SplitInclusive : public zorv::internal::NextRange<SplitInclusive<S>, Str> {
 public:
  explicit SplitInclusive(S s) : inner_(static_cast<S&&>(s), false) {}
  Option<Str> next() { return inner_.next_inclusive(); }
  Option<Str> next_back()
    requires pattern::DoubleEndedSearcher<S>
  {
    return inner_.next_back_inclusive();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  internal::SplitInternal<S> inner_;
};

// At most `count` pieces from the front; the last holds the rest of the text.
template <class S>
class SplitN : public zorv::internal::NextRange<SplitN<S>, Str> {
 public:
  SplitN(S s, usize count) : inner_(static_cast<S&&>(s), true), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  internal::SplitInternal<S> inner_;
  usize count_;
};

// At most `count` pieces from the back; the last holds the rest of the text.
template <class S>
class RSplitN : public zorv::internal::NextRange<RSplitN<S>, Str> {
 public:
  RSplitN(S s, usize count) : inner_(static_cast<S&&>(s), true), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next_back();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  internal::SplitInternal<S> inner_;
  usize count_;
};

// The pieces of `haystack` between the matches of `pat`: n matches give n + 1 pieces
// (possibly empty). An empty haystack gives one empty piece.
template <pattern::Pattern P>
Split<pattern::SearcherOf<P>> split(Str haystack, const P& pat) {
  return {pattern::into_searcher(haystack, pat), true};
}
// As `split`, without the empty piece after a match at the very end.
template <pattern::Pattern P>
Split<pattern::SearcherOf<P>> split_terminator(Str haystack, const P& pat) {
  return {pattern::into_searcher(haystack, pat), false};
}
// The pieces between matches, last first. The matches are searched from the back,
// which for a string pattern can find other ones than `split` does: in "aaa" the
// match of "aa" is at 1 from the back (pieces "", then "a") and at 0 from the front.
template <pattern::Pattern P>
RSplit<pattern::SearcherOf<P>> rsplit(Str haystack, const P& pat) {
  return {pattern::into_searcher(haystack, pat), true};
}
template <pattern::Pattern P>
RSplit<pattern::SearcherOf<P>> rsplit_terminator(Str haystack, const P& pat) {
  return {pattern::into_searcher(haystack, pat), false};
}
// Pieces that each end with their match; the text after the last match, if any, is
// the last piece.
template <pattern::Pattern P>
SplitInclusive<pattern::SearcherOf<P>> split_inclusive(Str haystack, const P& pat) {
  return SplitInclusive<pattern::SearcherOf<P>>(pattern::into_searcher(haystack, pat));
}
// At most `count` pieces (none for 0); the last is the unsplit rest.
template <pattern::Pattern P>
SplitN<pattern::SearcherOf<P>> splitn(Str haystack, usize count, const P& pat) {
  return {pattern::into_searcher(haystack, pat), count};
}
template <pattern::Pattern P>
RSplitN<pattern::SearcherOf<P>> rsplitn(Str haystack, usize count, const P& pat) {
  return {pattern::into_searcher(haystack, pat), count};
}

// ---- matches ------------------------------------------------------------------------

namespace internal {

// The matches a searcher finds, from the front or (`Back`) from the back, each as
// its text (`Item` = Str) or with the byte index where it starts (`MatchIndex`).
template <class S, bool Back, class Item>
class MatchesIn : public zorv::internal::NextRange<MatchesIn<S, Back, Item>, Item> {
 public:
  explicit MatchesIn(S s) : s_(static_cast<S&&>(s)) {}
  Option<Item> next() { return seek<Back>(); }
  Option<Item> next_back()
    requires pattern::DoubleEndedSearcher<S>
  {
    return seek<!Back>();
  }

 private:
  template <bool FromBack>
  Option<Item> seek() {
    if constexpr (FromBack) return item(s_.seek_match_back());
    else return item(s_.seek_match());
  }
  Option<Item> item(const Option<pattern::ByteRange>& m) const {
    if (m.is_none()) return None;
    Str text = sub(s_.haystack(), m->start, m->end);
    if constexpr (std::is_same_v<Item, MatchIndex>) return Some(MatchIndex{m->start, text});
    else return Some(text);
  }
  S s_;
};

}  // namespace internal

// The matched texts, from the front (`matches`) and from the back (`rmatches`).
template <class S>
using Matches = internal::MatchesIn<S, false, Str>;
template <class S>
using RMatches = internal::MatchesIn<S, true, Str>;
// The matches with their byte indices, from the front (`match_indices`) and from
// the back (`rmatch_indices`).
template <class S>
using MatchIndices = internal::MatchesIn<S, false, MatchIndex>;
template <class S>
using RMatchIndices = internal::MatchesIn<S, true, MatchIndex>;

// The non-overlapping matches of `pat` in `haystack`.
template <pattern::Pattern P>
Matches<pattern::SearcherOf<P>> matches(Str haystack, const P& pat) {
  return Matches<pattern::SearcherOf<P>>(pattern::into_searcher(haystack, pat));
}
// The matches searched from the back, last first.
template <pattern::Pattern P>
RMatches<pattern::SearcherOf<P>> rmatches(Str haystack, const P& pat) {
  return RMatches<pattern::SearcherOf<P>>(pattern::into_searcher(haystack, pat));
}
// The matches with the byte index where each starts.
template <pattern::Pattern P>
MatchIndices<pattern::SearcherOf<P>> match_indices(Str haystack, const P& pat) {
  return MatchIndices<pattern::SearcherOf<P>>(pattern::into_searcher(haystack, pat));
}
template <pattern::Pattern P>
RMatchIndices<pattern::SearcherOf<P>> rmatch_indices(Str haystack, const P& pat) {
  return RMatchIndices<pattern::SearcherOf<P>>(pattern::into_searcher(haystack, pat));
}

// ---- whitespace and lines -----------------------------------------------------------

namespace internal {
// The pattern of the whitespace operations: Unicode White_Space.
struct IsWhitespace {
  bool operator()(char32_t c) const { return char_::is_whitespace(c); }
};
using WhitespaceSearcher = pattern::CharPredicateSearcher<IsWhitespace>;
}  // namespace internal

// `s` without the White_Space characters (U+0009-U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) at either end, at
// its start, or at its end.
inline Str trim(Str s) { return trim_matches(s, internal::IsWhitespace{}); }
inline Str trim_start(Str s) { return trim_start_matches(s, internal::IsWhitespace{}); }
inline Str trim_end(Str s) { return trim_end_matches(s, internal::IsWhitespace{}); }

// The non-empty runs of characters between White_Space, from either end.
class SplitWhitespace : public zorv::internal::NextRange<SplitWhitespace, Str> {
 public:
  explicit SplitWhitespace(Str s) : inner_(internal::WhitespaceSearcher(s, internal::IsWhitespace{}), true) {}
  Option<Str> next() {
    while (Option<Str> piece = inner_.next())
      if (!piece->is_empty()) return piece;
    return None;
  }
  Option<Str> next_back() {
    while (Option<Str> piece = inner_.next_back())
      if (!piece->is_empty()) return piece;
    return None;
  }

 private:
  Split<internal::WhitespaceSearcher> inner_;
};

// The words of `s`: "  a\tb\u3000c\n" gives "a", "b", "c"; a text of only
// whitespace gives none.
inline SplitWhitespace split_whitespace(Str s) { return SplitWhitespace(s); }

// The lines of a text, from either end: the pieces between "\n", each without one
// trailing "\r". A final line needs no "\n", and a "\n" at the very end does not
// start an empty line: "a\r\n\nb\n" gives "a", "", "b"; "" gives no line.
class Lines : public zorv::internal::NextRange<Lines, Str> {
 public:
  explicit Lines(Str s) : inner_(pattern::CharSearcher(s, U'\n'), false) {}
  Option<Str> next() { return strip_cr(inner_.next()); }
  Option<Str> next_back() { return strip_cr(inner_.next_back()); }

 private:
  static Option<Str> strip_cr(Option<Str> line) {
    if (line.is_some() && !line->is_empty() && line->data()[line->len() - 1] == '\r')
      return Some(line->slice_unchecked(0, line->len() - 1));
    return line;
  }
  Split<pattern::CharSearcher> inner_;
};

inline Lines lines(Str s) { return Lines(s); }

}  // namespace zorv::str
