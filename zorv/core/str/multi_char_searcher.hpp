// Search for any character of a set, or any character that satisfies a predicate
// (double-ended searchers; see zorv/core/str/pattern.hpp). They decode the haystack
// one character at a time and ask `char_eq` about each:
//
//   const char32_t seps[] = {U',', U';'};
//   CharSliceSearcher a(haystack, seps);
//   CharPredicateSearcher b(haystack, [](char32_t c) { return c < 0x80; });
//
// Debug forms:
//   MultiCharEqSearcher { char_eq: .., haystack: "..", position: 0, end: 3 }
//   CharSliceSearcher(MultiCharEqSearcher { char_eq: ['a', 'b'], haystack: .., .. })
//   CharPredicateSearcher(MultiCharEqSearcher { haystack: .., position: .., end: .., .. })
// (a predicate without a Debug form of its own is left out, and ".." says so).
//
// The haystack and the character set are borrowed and must outlive the searcher.
#pragma once

#include <type_traits>

#include "zorv/core/str/pattern.hpp"

namespace zorv::str::pattern {

// The test of a set of characters: whether a character is one of them.
// Debug: the list of characters, "['a', 'b']".
struct CharSliceEq {
  Slice<const char32_t> chars;

  bool operator()(char32_t c) const {
    for (char32_t m : chars)
      if (m == c) return true;
    return false;
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(chars).finish(); }
};

// Steps through the characters of [position, end), matching those for which
// `char_eq` holds. `C` is anything callable with a `char32_t` that gives a bool.
template <class C>
class MultiCharEqSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  MultiCharEqSearcher(Str haystack, C char_eq)
      : char_eq_(static_cast<C&&>(char_eq)), haystack_(haystack), position_(0), end_(haystack.len()) {}

  Str haystack() const { return haystack_; }
  usize position() const { return position_; }
  usize end() const { return end_; }

  SearchStep next() {
    if (position_ == end_) return SearchStep::Done();
    usize from = position_;
    char32_t c = internal::decode_forward(haystack_.bytes(), &position_, end_);
    return char_eq_(c) ? SearchStep::Match(from, position_) : SearchStep::Reject(from, position_);
  }
  SearchStep next_back() {
    if (position_ == end_) return SearchStep::Done();
    usize to = end_;
    char32_t c = internal::decode_backward(haystack_.bytes(), position_, &end_);
    return char_eq_(c) ? SearchStep::Match(end_, to) : SearchStep::Reject(end_, to);
  }
  Option<ByteRange> seek_match() { return internal::seek_by_steps(*this, SearchStep::Kind::Match); }
  Option<ByteRange> seek_reject() { return internal::seek_by_steps(*this, SearchStep::Kind::Reject); }
  Option<ByteRange> seek_match_back() { return internal::seek_back_by_steps(*this, SearchStep::Kind::Match); }
  Option<ByteRange> seek_reject_back() { return internal::seek_back_by_steps(*this, SearchStep::Kind::Reject); }

  // `char_eq` is shown when it has a Debug form; otherwise the struct ends in "..".
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugStruct d = f.debug_struct("MultiCharEqSearcher");
    if constexpr (fmt::Implements<fmt::Debug, C>) d.field("char_eq", char_eq_);
    d.field("haystack", haystack_).field("position", position_).field("end", end_);
    if constexpr (fmt::Implements<fmt::Debug, C>) return d.finish();
    else return d.finish_non_exhaustive();
  }

 private:
  C char_eq_;
  Str haystack_;
  usize position_;
  usize end_;
};

// Any character of a set. The set is borrowed.
class CharSliceSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  CharSliceSearcher(Str haystack, Slice<const char32_t> chars) : inner_(haystack, CharSliceEq{chars}) {}

  Str haystack() const { return inner_.haystack(); }
  SearchStep next() { return inner_.next(); }
  SearchStep next_back() { return inner_.next_back(); }
  Option<ByteRange> seek_match() { return inner_.seek_match(); }
  Option<ByteRange> seek_reject() { return inner_.seek_reject(); }
  Option<ByteRange> seek_match_back() { return inner_.seek_match_back(); }
  Option<ByteRange> seek_reject_back() { return inner_.seek_reject_back(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("CharSliceSearcher").field(inner_).finish(); }

 private:
  MultiCharEqSearcher<CharSliceEq> inner_;
};

// Any character for which the predicate `F` (called as `bool f(char32_t)`) holds.
// The predicate is kept by value.
template <class F>
class CharPredicateSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  CharPredicateSearcher(Str haystack, F predicate) : inner_(haystack, static_cast<F&&>(predicate)) {}

  Str haystack() const { return inner_.haystack(); }
  SearchStep next() { return inner_.next(); }
  SearchStep next_back() { return inner_.next_back(); }
  Option<ByteRange> seek_match() { return inner_.seek_match(); }
  Option<ByteRange> seek_reject() { return inner_.seek_reject(); }
  Option<ByteRange> seek_match_back() { return inner_.seek_match_back(); }
  Option<ByteRange> seek_reject_back() { return inner_.seek_reject_back(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_tuple("CharPredicateSearcher").field(inner_).finish();
  }

 private:
  MultiCharEqSearcher<F> inner_;
};

}  // namespace zorv::str::pattern
