// The searcher protocol under every string search (`zorv::str::pattern`).
//
// A searcher walks a haystack and reports consecutive byte ranges, each on character
// boundaries, as matching or not:
//
//   auto s = zorv::str::pattern::StrSearcher(haystack, "ab");
//   for (SearchStep step = s.next(); !step.is_done(); step = s.next()) ...
//
// Every searcher has
//   Str haystack()                   the text searched
//   SearchStep next()                the next range from the front: Match(a, b),
//                                    Reject(a, b) or Done
//   Option<ByteRange> seek_match()   skip to the next match from the front
//   Option<ByteRange> seek_reject()  skip to the next reject from the front
// and the reverse searchers the same from the back (`next_back`, `seek_match_back`,
// `seek_reject_back`). The steps of one direction partition the haystack: the first
// starts at 0 (or ends at the length, backwards), each starts where the previous one
// ended. Front and back cursors never cross, so steps taken from both ends never
// overlap. A searcher is double-ended (`DOUBLE_ENDED`) when searching from the back
// finds exactly the matches that searching from the front finds; substring search is
// not ("aa" in "aaa" is found at 0 forwards and at 1 backwards).
//
// The user-facing operations (find, split, replace, ...) are in
// zorv/core/str/str_ops.hpp; the searchers themselves in zorv/core/str/two_way.hpp
// (substrings), char_searcher.hpp (one character) and multi_char_searcher.hpp (sets
// of characters, predicates).
#pragma once

#include <concepts>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/str/slicing.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::str::pattern {

// A half-open byte range [start, end) of a haystack. Debug: "(start, end)".
struct ByteRange {
  usize start;
  usize end;

  friend constexpr bool operator==(const ByteRange&, const ByteRange&) = default;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("").field(start).field(end).finish(); }
};

// One step of a search: `Match(start, end)`, `Reject(start, end)` or `Done`.
// Debug: "Match(0, 3)", "Reject(3, 4)", "Done".
struct SearchStep {
  enum class Kind : u8 { Match, Reject, Done };
  Kind kind;
  usize start;
  usize end;

  static constexpr SearchStep Match(usize a, usize b) { return {Kind::Match, a, b}; }
  static constexpr SearchStep Reject(usize a, usize b) { return {Kind::Reject, a, b}; }
  static constexpr SearchStep Done() { return {Kind::Done, 0, 0}; }

  constexpr bool is_match() const { return kind == Kind::Match; }
  constexpr bool is_reject() const { return kind == Kind::Reject; }
  constexpr bool is_done() const { return kind == Kind::Done; }
  constexpr ByteRange range() const { return {start, end}; }

  friend constexpr bool operator==(const SearchStep& a, const SearchStep& b) {
    return a.kind == b.kind && (a.kind == Kind::Done || (a.start == b.start && a.end == b.end));
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (kind == Kind::Done) return f.write_str("Done");
    return f.debug_tuple(kind == Kind::Match ? "Match" : "Reject").field(start).field(end).finish();
  }
};

template <class S>
concept Searcher = requires(S& s) {
  { s.haystack() } -> std::same_as<Str>;
  { s.next() } -> std::same_as<SearchStep>;
  { s.seek_match() } -> std::same_as<Option<ByteRange>>;
  { s.seek_reject() } -> std::same_as<Option<ByteRange>>;
};

template <class S>
concept ReverseSearcher = Searcher<S> && requires(S& s) {
  { s.next_back() } -> std::same_as<SearchStep>;
  { s.seek_match_back() } -> std::same_as<Option<ByteRange>>;
  { s.seek_reject_back() } -> std::same_as<Option<ByteRange>>;
};

template <class S>
concept DoubleEndedSearcher = ReverseSearcher<S> && S::DOUBLE_ENDED;

namespace internal {

// The stepping loops behind `seek_match` / `seek_reject` of searchers that have no
// faster way: take steps until one of the wanted kind (or Done) comes.
template <class S>
Option<ByteRange> seek_by_steps(S& s, SearchStep::Kind want) {
  for (;;) {
    SearchStep step = s.next();
    if (step.kind == want) return Some(step.range());
    if (step.is_done()) return None;
  }
}
template <class S>
Option<ByteRange> seek_back_by_steps(S& s, SearchStep::Kind want) {
  for (;;) {
    SearchStep step = s.next_back();
    if (step.kind == want) return Some(step.range());
    if (step.is_done()) return None;
  }
}

// ---- UTF-8 helpers of the searchers ---------------------------------------------
// The decoders below are bounds-checked forms of the shared ones: each decodes only
// inside the bounds it is given, so even a view over broken bytes is never read past.

using str::is_char_boundary;
constexpr bool is_cont_byte(u8 b) { return validations::utf8_is_cont_byte(b); }

// The length of the sequence that lead byte `b` announces (1 for a stray byte, so
// that a walk always advances).
constexpr usize utf8_width(u8 b) {
  if (b < 0xE0) return b < 0xC0 ? 1 : 2;
  return b < 0xF0 ? 3 : 4;
}

// Decodes the character starting at `*pos` (a character boundary below `end`) and
// moves `*pos` past it; a sequence cut short by `end` yields what it has.
inline char32_t decode_forward(const u8* bytes, usize* pos, usize end) {
  u32 b0 = bytes[*pos];
  if (b0 < 0x80) {
    *pos += 1;
    return b0;
  }
  usize w = utf8_width(u8(b0));
  if (w > end - *pos) w = end - *pos;
  u32 c = w == 1 ? b0 : w == 2 ? (b0 & 0x1F) : w == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (usize i = 1; i < w; ++i) c = (c << 6) | (bytes[*pos + i] & 0x3F);
  *pos += w;
  return c;
}

// Decodes the character ending just before `*end` (a character boundary above
// `start`) and moves `*end` back to where it starts.
inline char32_t decode_backward(const u8* bytes, usize start, usize* end) {
  usize p = *end - 1;
  u32 last = bytes[p];
  if (last < 0x80) {
    *end = p;
    return last;
  }
  // Up to three continuation bytes, then the lead.
  while (p > start && *end - p < 4 && is_cont_byte(bytes[p])) --p;
  usize pos = p;
  char32_t c = decode_forward(bytes, &pos, *end);
  *end = p;
  return c;
}

}  // namespace internal
}  // namespace zorv::str::pattern
