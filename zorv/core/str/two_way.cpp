#include "zorv/core/str/two_way.hpp"

#include <cstring>

#include "zorv/core/str/find_filter.hpp"

namespace zorv::str::pattern {

namespace {

constexpr usize max_(usize a, usize b) { return a > b ? a : b; }
constexpr usize min_(usize a, usize b) { return a < b ? a : b; }

// Whether `a` ranks below `b` under the order in use.
inline bool ranks_below(u8 a, u8 b, bool order_greater) { return order_greater ? a > b : a < b; }

u64 byteset_of(const u8* x, usize n) {
  u64 set = 0;
  for (usize i = 0; i < n; ++i) set |= u64(1) << (x[i] & 63);
  return set;
}

}  // namespace

// ---- the empty needle ------------------------------------------------------------
//
// `is_match_fw` says that the boundary at `position` has not been reported yet (and
// `is_match_bw` the same for `end`). When the cursors meet, the boundary between them
// is reported by whichever side gets there first, and only once.

SearchStep EmptyNeedle::next(Str haystack) {
  if (is_match_fw) {
    is_match_fw = false;
    if (position == end) is_match_bw = false;
    return SearchStep::Match(position, position);
  }
  if (position == end) return SearchStep::Done();
  usize from = position;
  internal::decode_forward(haystack.bytes(), &position, end);
  is_match_fw = position == end ? is_match_bw : true;
  return SearchStep::Reject(from, position);
}

SearchStep EmptyNeedle::next_back(Str haystack) {
  if (is_match_bw) {
    is_match_bw = false;
    if (position == end) is_match_fw = false;
    return SearchStep::Match(end, end);
  }
  if (position == end) return SearchStep::Done();
  usize to = end;
  internal::decode_backward(haystack.bytes(), position, &end);
  is_match_bw = position == end ? is_match_fw : true;
  return SearchStep::Reject(end, to);
}

fmt::Result EmptyNeedle::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("EmptyNeedle")
      .field("position", position)
      .field("end", end)
      .field("is_match_fw", is_match_fw)
      .field("is_match_bw", is_match_bw)
      .finish();
}

// ---- critical factorization --------------------------------------------------------

namespace {
// The maximal suffix scan of the factorization, over the needle read forwards or, with
// `Reversed`, backwards: the start of the maximal suffix (counted from the end read
// first) and its period. Stops early once the period reaches `stop_period` (0 never).
template <bool Reversed>
ByteRange scan_maximal_suffix(Slice<const u8> needle, bool order_greater, usize stop_period) {
  const u8* x = needle.data();
  usize n = needle.len();
  auto at = [x, n](usize i) { return Reversed ? x[n - 1 - i] : x[i]; };
  usize left = 0;    // start of the best suffix so far
  usize right = 1;   // start of the suffix compared with it
  usize offset = 0;  // how far the two agree
  usize period = 1;  // period of the best suffix
  while (right + offset < n) {
    u8 a = at(right + offset);
    u8 b = at(left + offset);
    if (ranks_below(a, b, order_greater)) {
      // The candidate loses at this offset: everything up to here keeps the period.
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        offset += 1;
      }
    } else {
      // The candidate wins: it becomes the best suffix.
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    if (period == stop_period) break;
  }
  return {left, period};
}
}  // namespace

ByteRange TwoWaySearcher::maximal_suffix(Slice<const u8> needle, bool order_greater) {
  return scan_maximal_suffix<false>(needle, order_greater, 0);
}

usize TwoWaySearcher::reverse_maximal_suffix(Slice<const u8> needle, usize known_period, bool order_greater) {
  return scan_maximal_suffix<true>(needle, order_greater, known_period).start;
}

TwoWaySearcher::TwoWaySearcher(Slice<const u8> needle, usize end) {
  const u8* x = needle.data();
  usize n = needle.len();
  ByteRange plain = maximal_suffix(needle, false);
  ByteRange reversed = maximal_suffix(needle, true);
  // The later of the two maximal suffixes gives a critical factorization.
  ByteRange crit = plain.start > reversed.start ? plain : reversed;

  TwoWaySearcher& s = *this;
  s.crit_pos = crit.start;
  s.position = 0;
  s.end = end;
  // crit.start + crit.end <= n: the period of a suffix is at most its length.
  if (std::memcmp(x, x + crit.end, crit.start) == 0) {
    // Short period: the needle's period is exact, and a mismatch in the left part
    // can remember the matched prefix of the next alignment.
    s.period = crit.end;
    usize back = max_(reverse_maximal_suffix(needle, s.period, false), reverse_maximal_suffix(needle, s.period, true));
    s.crit_pos_back = n - back;
    s.byteset = byteset_of(x, s.period);
    s.memory = 0;
    s.memory_back = n;
  } else {
    // Long period: no memory; any shift up to the larger half plus one is safe.
    s.crit_pos_back = s.crit_pos;
    s.period = max_(s.crit_pos, n - s.crit_pos) + 1;
    s.byteset = byteset_of(x, n);
    s.memory = LONG_PERIOD;
    s.memory_back = LONG_PERIOD;
  }
}

// ---- the search steps ------------------------------------------------------------

SearchStep TwoWaySearcher::next(Slice<const u8> haystack, Slice<const u8> needle, bool early_reject) {
  const u8* h = haystack.data();
  const u8* x = needle.data();
  const usize n = needle.len();
  const bool long_period = is_long_period();
  const usize old_pos = position;
  for (;;) {
    // No room for a window before the back cursor.
    if (end - position < n) {
      position = end;
      return early_reject ? SearchStep::Reject(old_pos, end) : SearchStep::Done();
    }
    u8 tail = h[position + n - 1];
    if (early_reject && old_pos != position) return SearchStep::Reject(old_pos, position);

    // A window whose last byte is not in the needle cannot hold a match.
    if (!byteset_contains(tail)) {
      position += n;
      if (!long_period) memory = 0;
      continue;
    }

    // Right part, left to right.
    usize i = long_period ? crit_pos : max_(crit_pos, memory);
    while (i < n && x[i] == h[position + i]) ++i;
    if (i < n) {
      position += i - crit_pos + 1;
      if (!long_period) memory = 0;
      continue;
    }

    // Left part, right to left.
    usize stop = long_period ? 0 : memory;
    usize j = crit_pos;
    bool mismatch = false;
    while (j > stop) {
      --j;
      if (x[j] != h[position + j]) {
        mismatch = true;
        break;
      }
    }
    if (mismatch) {
      position += period;
      if (!long_period) memory = n - period;
      continue;
    }

    usize at = position;
    position += n;
    if (!long_period) memory = 0;
    return SearchStep::Match(at, at + n);
  }
}

SearchStep TwoWaySearcher::next_back(Slice<const u8> haystack, Slice<const u8> needle, bool early_reject) {
  const u8* h = haystack.data();
  const u8* x = needle.data();
  const usize n = needle.len();
  const bool long_period = is_long_period();
  const usize old_end = end;
  for (;;) {
    // No room for a window after the front cursor.
    if (end - position < n) {
      end = position;
      return early_reject ? SearchStep::Reject(position, old_end) : SearchStep::Done();
    }
    const usize window = end - n;
    u8 front = h[window];
    if (early_reject && old_end != end) return SearchStep::Reject(end, old_end);

    if (!byteset_contains(front)) {
      end -= n;
      if (!long_period) memory_back = n;
      continue;
    }

    // Left part, right to left.
    usize i = long_period ? crit_pos_back : min_(crit_pos_back, memory_back);
    bool mismatch = false;
    while (i > 0) {
      --i;
      if (x[i] != h[window + i]) {
        mismatch = true;
        break;
      }
    }
    if (mismatch) {
      end -= crit_pos_back - i;
      if (!long_period) memory_back = n;
      continue;
    }

    // Right part, left to right.
    usize stop = long_period ? n : memory_back;
    for (usize j = crit_pos_back; j < stop; ++j) {
      if (x[j] != h[window + j]) {
        mismatch = true;
        break;
      }
    }
    if (mismatch) {
      end -= period;
      if (!long_period) memory_back = period;
      continue;
    }

    end -= n;
    if (!long_period) memory_back = n;
    return SearchStep::Match(window, window + n);
  }
}

fmt::Result TwoWaySearcher::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("TwoWaySearcher")
      .field("crit_pos", crit_pos)
      .field("crit_pos_back", crit_pos_back)
      .field("period", period)
      .field("byteset", byteset)
      .field("position", position)
      .field("end", end)
      .field("memory", memory)
      .field("memory_back", memory_back)
      .finish();
}

fmt::Result StrSearcherImpl::fmt_debug(fmt::Formatter& f) const {
  if (kind == Kind::Empty) return f.debug_tuple("Empty").field(empty).finish();
  return f.debug_tuple("TwoWay").field(two_way).finish();
}

// ---- StrSearcher -------------------------------------------------------------------

StrSearcher::StrSearcher(Str haystack, Str needle)
    : haystack_(haystack), needle_(needle), filter_credit_(str::internal::FILTER_CREDIT) {
  if (needle.is_empty()) {
    searcher_.kind = StrSearcherImpl::Kind::Empty;
    searcher_.empty = EmptyNeedle{0, haystack.len(), true, true};
  } else {
    searcher_.kind = StrSearcherImpl::Kind::TwoWay;
    searcher_.two_way = TwoWaySearcher({needle.bytes(), needle.len()}, haystack.len());
  }
}

// Both text views are valid UTF-8, so a match starts and ends on character
// boundaries; only a reject's far end may fall inside a character, and it is moved
// to the boundary beyond (the cursor with it, forgetting what the memory knew about
// the old alignment).

SearchStep StrSearcher::next() {
  if (searcher_.kind == StrSearcherImpl::Kind::Empty) return searcher_.empty.next(haystack_);
  TwoWaySearcher& s = searcher_.two_way;
  if (s.position == s.end) return SearchStep::Done();
  SearchStep step = s.next({haystack_.bytes(), haystack_.len()}, {needle_.bytes(), needle_.len()}, true);
  if (step.is_reject()) {
    usize b = step.end;
    while (!internal::is_char_boundary(haystack_, b)) ++b;
    if (b > s.position) {
      s.position = b;
      if (!s.is_long_period()) s.memory = 0;
    }
    step.end = b;
  }
  return step;
}

SearchStep StrSearcher::next_back() {
  if (searcher_.kind == StrSearcherImpl::Kind::Empty) return searcher_.empty.next_back(haystack_);
  TwoWaySearcher& s = searcher_.two_way;
  if (s.position == s.end) return SearchStep::Done();
  SearchStep step = s.next_back({haystack_.bytes(), haystack_.len()}, {needle_.bytes(), needle_.len()}, true);
  if (step.is_reject()) {
    usize a = step.start;
    while (!internal::is_char_boundary(haystack_, a)) --a;
    if (a < s.end) {
      s.end = a;
      if (!s.is_long_period()) s.memory_back = needle_.len();
    }
    step.start = a;
  }
  return step;
}

// The filter finds the leftmost (rightmost) match in the searched region, which is
// the one Two-Way finds; the cursors are then set as Two-Way sets them after a match
// (or after finding none). Where the filter gives up, Two-Way continues from the
// point it reached, knowing nothing of the alignment there (memory 0), and the
// searcher does not use the filter again.

Option<ByteRange> StrSearcher::seek_match() {
  if (searcher_.kind == StrSearcherImpl::Kind::Empty) return internal::seek_by_steps(*this, SearchStep::Kind::Match);
  TwoWaySearcher& s = searcher_.two_way;
  const usize n = needle_.len();
  if (filter_credit_ > 0) {
    str::internal::FilterResult r =
        str::internal::filter_first(haystack_.bytes(), s.position, s.end, needle_.bytes(), n, &filter_credit_);
    switch (r.kind) {
      case str::internal::FilterResult::Kind::Found:
        s.position = r.at + n;
        if (!s.is_long_period()) s.memory = 0;
        return Some(ByteRange{r.at, r.at + n});
      case str::internal::FilterResult::Kind::Absent:
        s.position = s.end;
        return None;
      case str::internal::FilterResult::Kind::GaveUp:
        s.position = r.at;
        if (!s.is_long_period()) s.memory = 0;
        break;
    }
  }
  SearchStep step = s.next({haystack_.bytes(), haystack_.len()}, {needle_.bytes(), n}, false);
  if (step.is_match()) return Some(step.range());
  return None;
}

Option<ByteRange> StrSearcher::seek_match_back() {
  if (searcher_.kind == StrSearcherImpl::Kind::Empty)
    return internal::seek_back_by_steps(*this, SearchStep::Kind::Match);
  TwoWaySearcher& s = searcher_.two_way;
  const usize n = needle_.len();
  if (filter_credit_ > 0) {
    str::internal::FilterResult r =
        str::internal::filter_last(haystack_.bytes(), s.position, s.end, needle_.bytes(), n, &filter_credit_);
    switch (r.kind) {
      case str::internal::FilterResult::Kind::Found:
        s.end = r.at;
        if (!s.is_long_period()) s.memory_back = n;
        return Some(ByteRange{r.at, r.at + n});
      case str::internal::FilterResult::Kind::Absent:
        s.end = s.position;
        return None;
      case str::internal::FilterResult::Kind::GaveUp:
        s.end = r.at;
        if (!s.is_long_period()) s.memory_back = n;
        break;
    }
  }
  SearchStep step = s.next_back({haystack_.bytes(), haystack_.len()}, {needle_.bytes(), n}, false);
  if (step.is_match()) return Some(step.range());
  return None;
}

fmt::Result StrSearcher::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("StrSearcher")
      .field("haystack", haystack_)
      .field("needle", needle_)
      .field("searcher", searcher_)
      .finish();
}

}  // namespace zorv::str::pattern
