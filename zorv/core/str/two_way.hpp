// Substring search: `StrSearcher` (a reverse searcher, see zorv/core/str/pattern.hpp)
// over the Two-Way algorithm, linear in the haystack with constant extra space.
//
//   StrSearcher s(haystack, needle);
//   while (Option<ByteRange> m = s.seek_match()) ...     // non-overlapping matches
//
// An empty needle matches once at every character boundary (`EmptyNeedle`); any other
// needle goes to `TwoWaySearcher`, which splits the needle at its critical
// factorization and filters haystack windows through a 64-bit set of the needle's
// bytes (bit b & 63 per byte b), so a window whose last byte is not in the set is
// skipped whole with one read. Matches never overlap: after a match the search
// resumes at its end (its start, backwards).
//
// Haystack and needle are borrowed: both must outlive the searcher.
#pragma once

#include <limits>

#include "zorv/core/str/pattern.hpp"

namespace zorv::str::pattern {

// The searcher of the empty needle: every character boundary is one match. `next`
// alternates Match(p, p) with Reject(p, p + width of the character at p).
struct EmptyNeedle {
  usize position;
  usize end;
  bool is_match_fw;
  bool is_match_bw;

  ZORV_API SearchStep next(Str haystack);
  ZORV_API SearchStep next_back(Str haystack);
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The Two-Way state of one non-empty needle.
struct TwoWaySearcher {
  // Marks the long-period case in `memory` / `memory_back`.
  static constexpr usize LONG_PERIOD = std::numeric_limits<usize>::max();

  // Constants of the needle.
  usize crit_pos;       // critical factorization index
  usize crit_pos_back;  // the same for searching from the back
  usize period;         // the needle's period (short case) or a shift that is safe (long case)
  u64 byteset;          // bit b & 63 is set for every needle byte b
  // Variables of the search.
  usize position;     // forward cursor
  usize end;          // backward cursor
  usize memory;       // needle prefix known to match at `position` (short period)
  usize memory_back;  // needle suffix boundary known to match before `end` (short period)

  TwoWaySearcher() = default;
  // The searcher of `needle` (not empty) over a haystack of `end` bytes: the critical
  // factorization, the period case and the byte set.
  ZORV_API TwoWaySearcher(Slice<const u8> needle, usize end);

  bool is_long_period() const { return memory == LONG_PERIOD; }
  bool byteset_contains(u8 b) const { return (byteset >> (b & 63)) & 1; }

  // One forward step: with `early_reject` the first Reject is reported as soon as
  // the cursor moved (Match or Reject come back); without it only matches are
  // reported and the result is Done when there are no more. The searched region is
  // [position, end).
  ZORV_API SearchStep next(Slice<const u8> haystack, Slice<const u8> needle, bool early_reject);
  // The backward step over [position, end), mirroring `next`.
  ZORV_API SearchStep next_back(Slice<const u8> haystack, Slice<const u8> needle, bool early_reject);

  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

  // (start, period) of the maximal suffix of `x` under the byte order, or under the
  // reversed order when `order_greater`.
  ZORV_API static ByteRange maximal_suffix(Slice<const u8> x, bool order_greater);
  // The start of the maximal suffix of the reversed needle, stopping early once its
  // period reaches `known_period`.
  ZORV_API static usize reverse_maximal_suffix(Slice<const u8> x, usize known_period, bool order_greater);
};

// Which searcher a `StrSearcher` runs: `Empty` or `TwoWay`.
// Debug: "Empty(EmptyNeedle { .. })" / "TwoWay(TwoWaySearcher { .. })".
struct StrSearcherImpl {
  enum class Kind : u8 { Empty, TwoWay };
  Kind kind;
  union {
    EmptyNeedle empty;
    TwoWaySearcher two_way;
  };

  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// Substring search: a reverse searcher, not double-ended (overlapping occurrences
// are found at different places from the two ends). `seek_match` and
// `seek_match_back` run a vectorised filter ahead of Two-Way; they find the same
// matches and leave the same cursors as Two-Way alone would.
class StrSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = false;

  ZORV_API StrSearcher(Str haystack, Str needle);

  Str haystack() const { return haystack_; }
  Str needle() const { return needle_; }
  const StrSearcherImpl& searcher() const { return searcher_; }

  ZORV_API SearchStep next();
  ZORV_API SearchStep next_back();
  ZORV_API Option<ByteRange> seek_match();
  ZORV_API Option<ByteRange> seek_match_back();
  Option<ByteRange> seek_reject() { return internal::seek_by_steps(*this, SearchStep::Kind::Reject); }
  Option<ByteRange> seek_reject_back() { return internal::seek_back_by_steps(*this, SearchStep::Kind::Reject); }

  // "StrSearcher { haystack: .., needle: .., searcher: .. }".
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Str haystack_;
  Str needle_;
  StrSearcherImpl searcher_;
  // What `seek_match` may still spend on its vectorised filter before it leaves the
  // rest of the search to Two-Way (zorv/core/str/find_filter.hpp).
  isize filter_credit_;
};

}  // namespace zorv::str::pattern
