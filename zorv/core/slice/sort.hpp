// Unstable in-place sorting: a pattern-defeating quicksort.
//
//   zorv::slice::sort_unstable(v);                       // by operator<
//   zorv::slice::sort_unstable_by(v, [](auto& a, auto& b) { return a <=> b; });
//   zorv::slice::sort_unstable_by_key(v, [](auto& p) { return p.id; });
//
// `v` is any mutable contiguous range of the library or the C++ standard library:
// `Vec<T>&`, `Slice<T>`, `std::span<T>` (and `std::vector`, `std::array`). The same
// names are available as `zorv::sort_unstable` and so on.
//
// Contract of all entry points:
// - Sorting is in place, not stable, never allocates, and uses O(log n) stack.
// - Worst case O(n log n) comparisons; already sorted, reversed and
//   many-duplicates inputs run in near-linear time.
// - The order must be a strict weak order. An inconsistent comparison leaves the
//   elements in an unspecified order but never reads or writes outside the range and
//   never loses or duplicates an element.
// - If the comparison unwinds (a panic or a C++ exception), every element is still
//   present exactly once when the unwinding leaves the sort.
// - Elements are moved with their move constructor and move assignment, which must
//   not throw.
#pragma once

#include <bit>
#include <concepts>
#include <cstring>
#include <type_traits>
#include <utility>

#include "zorv/core/slice/slice.hpp"

namespace zorv::slice {

namespace internal {

// The sorting entry points accept anything with `data()` (a pointer to mutable
// elements) and `len()` or `size()`.
template <class R>
concept HasLen = requires(R& r) {
  { r.len() } -> std::convertible_to<usize>;
};
template <class R>
concept HasSize = requires(R& r) {
  { r.size() } -> std::convertible_to<usize>;
};
template <class R>
concept MutableContiguous = requires(R& r) {
  { r.data() };
  requires std::is_pointer_v<decltype(r.data())>;
  requires !std::is_const_v<std::remove_pointer_t<decltype(r.data())>>;
} && (HasLen<R> || HasSize<R>);

template <class R>
using ElementOf = std::remove_pointer_t<decltype(std::declval<R&>().data())>;

template <class R>
constexpr usize length_of(R& r) {
  if constexpr (HasLen<R>)
    return r.len();
  else
    return r.size();
}

// True when `ord` says "less": works for the <compare> ordering types and for
// integers in the memcmp convention, and for types with an `is_lt()` member.
template <class O>
constexpr bool ordering_is_less(const O& ord) {
  if constexpr (requires { ord.is_lt(); })
    return ord.is_lt();
  else
    return ord < 0;
}

// Swaps two elements (which may be the same one).
template <class T>
inline void swap_elems(T* a, T* b) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    T tmp = *a;
    *a = *b;
    *b = tmp;
  } else {
    if (a == b) return;
    T tmp(std::move(*a));
    *a = std::move(*b);
    *b = std::move(tmp);
  }
}

template <class T>
inline void reverse(T* v, usize len) {
  for (usize i = 0, j = len; i + 1 < j; ++i, --j) swap_elems(v + i, v + j - 1);
}

// While an element is held aside in `*src`, `*dest` is the slot it belongs in. The
// destructor writes it there, so the hole is filled on every exit, including when the
// comparison unwinds.
template <class T>
struct HoleGuard {
  T* src;
  T* dest;
  HoleGuard(T* s, T* d) : src(s), dest(d) {}
  HoleGuard(const HoleGuard&) = delete;
  HoleGuard& operator=(const HoleGuard&) = delete;
  ~HoleGuard() { *dest = std::move(*src); }
};

// v[0..len - 1) is sorted: shifts v[len - 1] left to its place (after equal elements).
template <class T, class F>
void move_tail_into_place(T* v, usize len, F& is_less) {
  if (len < 2 || !is_less(v[len - 1], v[len - 2])) return;
  T tmp(std::move(v[len - 1]));
  HoleGuard<T> hole{&tmp, v + len - 2};
  v[len - 1] = std::move(v[len - 2]);
  for (usize i = len - 2; i > 0; --i) {
    if (!is_less(tmp, v[i - 1])) break;
    v[i] = std::move(v[i - 1]);
    hole.dest = v + i - 1;
  }
}

// v[1..len) is sorted: shifts v[0] right to its place (before equal elements, so this
// step is stable).
template <class T, class F>
void move_head_into_place(T* v, usize len, F& is_less) {
  if (len < 2 || !is_less(v[1], v[0])) return;
  T tmp(std::move(v[0]));
  HoleGuard<T> hole{&tmp, v + 1};
  v[0] = std::move(v[1]);
  for (usize i = 2; i < len; ++i) {
    if (!is_less(v[i], tmp)) break;
    v[i - 1] = std::move(v[i]);
    hole.dest = v + i;
  }
}

// Plain insertion sort: each element from the second on moves left into place.
template <class T, class F>
void insertion_sort(T* v, usize len, F& is_less) {
  for (usize i = 1; i < len; ++i) move_tail_into_place(v, i + 1, is_less);
}

// Up to five repairs of out-of-order neighbours. True when the slice ends up sorted.
// Short slices (below 50) are only checked, never changed.
template <class T, class F>
bool partial_insertion_sort(T* v, usize len, F& is_less) {
  constexpr usize MAX_STEPS = 5;
  constexpr usize SHORTEST_SHIFTING = 50;
  usize i = 1;
  for (usize step = 0; step < MAX_STEPS; ++step) {
    while (i < len && !is_less(v[i], v[i - 1])) ++i;
    if (i == len) return true;
    if (len < SHORTEST_SHIFTING) return false;
    swap_elems(v + i - 1, v + i);
    move_tail_into_place(v, i, is_less);
    move_head_into_place(v + i, len - i, is_less);
  }
  return false;
}

// Max-heap sort: the O(n log n) fallback when partitioning keeps going badly.
template <class T, class F>
void heapsort(T* v, usize len, F& is_less) {
  auto sift_down = [&](usize heap_len, usize node) {
    for (;;) {
      usize child = 2 * node + 1;
      if (child >= heap_len) return;
      if (child + 1 < heap_len && is_less(v[child], v[child + 1])) ++child;
      if (!is_less(v[node], v[child])) return;
      swap_elems(v + node, v + child);
      node = child;
    }
  };
  for (usize i = len / 2; i > 0; --i) sift_down(len, i - 1);
  for (usize end = len; end > 1; --end) {
    swap_elems(v, v + end - 1);
    sift_down(end - 1, 0);
  }
}

// Swaps three elements around the middle to positions drawn from a xorshift
// generator seeded with the length: breaks the patterns that made the previous
// partition unbalanced, deterministically.
template <class T>
void break_patterns(T* v, usize len) {
  if (len < 8) return;
  u32 random = u32(len);
  auto gen_u32 = [&] {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return random;
  };
  auto gen_u64 = [&] {
    u64 hi = gen_u32();
    u64 lo = gen_u32();
    return (hi << 32) | lo;
  };
  usize modulus = std::bit_ceil(len);
  usize pos = len / 4 * 2;
  for (usize i = 0; i < 3; ++i) {
    usize other = usize(gen_u64()) & (modulus - 1);
    if (other >= len) other -= len;
    swap_elems(v + pos - 1 + i, v + other);
  }
}

struct PivotChoice {
  usize pivot;
  bool likely_sorted;
};

// Picks a pivot by the median of three (or, from 50 elements on, of three medians of
// three). Counts the swaps the median networks needed: none means the slice is likely
// sorted; the most possible means it is likely descending, and the slice is reversed.
template <class T, class F>
PivotChoice pick_pivot(T* v, usize len, F& is_less) {
  constexpr usize SHORTEST_MEDIAN_OF_MEDIANS = 50;
  constexpr usize MAX_SWAPS = 4 * 3;
  usize a = len / 4 * 1;
  usize b = len / 4 * 2;
  usize c = len / 4 * 3;
  usize swaps = 0;
  if (len >= 8) {
    auto sort2 = [&](usize& x, usize& y) {
      if (is_less(v[y], v[x])) {
        std::swap(x, y);
        ++swaps;
      }
    };
    auto sort3 = [&](usize& x, usize& y, usize& z) {
      sort2(x, y);
      sort2(y, z);
      sort2(x, y);
    };
    if (len >= SHORTEST_MEDIAN_OF_MEDIANS) {
      auto median_of_neighbours = [&](usize& x) {
        usize lo = x - 1, hi = x + 1;
        sort3(lo, x, hi);
      };
      median_of_neighbours(a);
      median_of_neighbours(b);
      median_of_neighbours(c);
    }
    sort3(a, b, c);
  }
  if (swaps < MAX_SWAPS) return {b, swaps == 0};
  reverse(v, len);
  return {len - 1 - b, true};
}

// BlockQuicksort partition of v[0..len) around `pivot` (which is not in the range):
// the elements less than the pivot come first. Returns their number.
//
// Comparisons only fill the offset blocks; elements move afterwards, with no
// comparison in between, so an unwinding comparison leaves every element in a slot.
template <class T, class F>
usize block_partition(T* v, usize len, const T& pivot, F& is_less) {
  constexpr usize BLOCK = 128;
  T* l = v;
  T* r = v + len;
  usize block_l = BLOCK, block_r = BLOCK;
  u8 offsets_l[BLOCK];
  u8 offsets_r[BLOCK];
  // Pending offsets of each block: [start, end) of its offsets array.
  usize start_l = 0, end_l = 0, start_r = 0, end_r = 0;

  for (;;) {
    usize width = usize(r - l);
    bool is_done = width <= 2 * BLOCK;
    if (is_done) {
      // Last round: size the blocks so that together they cover the gap exactly. A
      // block with pending offsets keeps its full width.
      usize rem = width;
      if (start_l < end_l || start_r < end_r) rem -= BLOCK;
      if (start_l < end_l) {
        block_r = rem;
      } else if (start_r < end_r) {
        block_l = rem;
      } else {
        block_l = rem / 2;
        block_r = rem - block_l;
      }
    }

    if (start_l == end_l) {
      start_l = end_l = 0;
      for (usize i = 0; i < block_l; ++i) {
        offsets_l[end_l] = u8(i);
        end_l += usize(!is_less(l[i], pivot));
      }
    }
    if (start_r == end_r) {
      start_r = end_r = 0;
      for (usize i = 0; i < block_r; ++i) {
        offsets_r[end_r] = u8(i);
        end_r += usize(is_less(*(r - 1 - i), pivot));
      }
    }

    // Exchange misplaced pairs as one cyclic permutation: one element is held aside,
    // everything else moves once.
    usize count = end_l - start_l < end_r - start_r ? end_l - start_l : end_r - start_r;
    if (count > 0) {
      T tmp(std::move(l[offsets_l[start_l]]));
      l[offsets_l[start_l]] = std::move(*(r - 1 - offsets_r[start_r]));
      for (usize k = 1; k < count; ++k) {
        ++start_l;
        *(r - 1 - offsets_r[start_r]) = std::move(l[offsets_l[start_l]]);
        ++start_r;
        l[offsets_l[start_l]] = std::move(*(r - 1 - offsets_r[start_r]));
      }
      *(r - 1 - offsets_r[start_r]) = std::move(tmp);
      ++start_l;
      ++start_r;
    }

    if (start_l == end_l) l += block_l;
    if (start_r == end_r) r -= block_r;
    if (is_done) break;
  }

  // At most one block still has out-of-place elements: move them to the far end of the
  // remaining gap.
  if (start_l < end_l) {
    while (start_l < end_l) {
      --end_l;
      swap_elems(l + offsets_l[end_l], r - 1);
      --r;
    }
    return usize(r - v);
  }
  while (start_r < end_r) {
    --end_r;
    swap_elems(l, r - 1 - offsets_r[end_r]);
    ++l;
  }
  return usize(l - v);
}

struct PartitionResult {
  usize mid;
  bool was_partitioned;
};

// Partitions v around v[pivot]: afterwards v[mid] is the pivot, everything before it
// is less and nothing after it is. `was_partitioned` tells that nothing had to move.
template <class T, class F>
PartitionResult partition(T* v, usize len, usize pivot, F& is_less) {
  swap_elems(v, v + pivot);
  T tmp(std::move(v[0]));
  usize mid;
  bool was_partitioned;
  {
    // The pivot is compared from a local copy and written back on every exit.
    HoleGuard<T> guard{&tmp, v};
    T* rest = v + 1;
    usize l = 0, r = len - 1;
    while (l < r && is_less(rest[l], tmp)) ++l;
    while (l < r && !is_less(rest[r - 1], tmp)) --r;
    was_partitioned = l >= r;
    mid = l + block_partition(rest + l, r - l, tmp, is_less);
  }
  swap_elems(v, v + mid);
  return {mid, was_partitioned};
}

// Every element is >= v[pivot]: moves the elements equal to it to the front and
// returns their number.
template <class T, class F>
usize split_off_equal_run(T* v, usize len, usize pivot, F& is_less) {
  swap_elems(v, v + pivot);
  T tmp(std::move(v[0]));
  usize l = 0;
  {
    HoleGuard<T> guard{&tmp, v};
    T* rest = v + 1;
    usize r = len - 1;
    for (;;) {
      while (l < r && !is_less(tmp, rest[l])) ++l;
      while (l < r && is_less(tmp, rest[r - 1])) --r;
      if (l >= r) break;
      --r;
      swap_elems(rest + l, rest + r);
      ++l;
    }
  }
  return l + 1;
}

// Sorts v[0..len). `pred` is the pivot of the enclosing partition (the element just
// left of the range; everything here is >= it) or null; `limit` is the number of
// unbalanced partitions allowed before switching to heapsort.
template <class T, class F>
void recurse(T* v, usize len, const T* pred, u32 limit, F& is_less) {
  constexpr usize MAX_INSERTION = 20;
  bool was_balanced = true;
  bool was_partitioned = true;
  for (;;) {
    if (len <= MAX_INSERTION) {
      insertion_sort(v, len, is_less);
      return;
    }
    if (limit == 0) {
      heapsort(v, len, is_less);
      return;
    }
    if (!was_balanced) {
      break_patterns(v, len);
      --limit;
    }
    PivotChoice choice = pick_pivot(v, len, is_less);
    if (was_balanced && was_partitioned && choice.likely_sorted) {
      if (partial_insertion_sort(v, len, is_less)) return;
    }
    if (pred != nullptr && !is_less(*pred, v[choice.pivot])) {
      // The pivot equals the minimum: the run of elements equal to it is final.
      usize run = split_off_equal_run(v, len, choice.pivot, is_less);
      v += run;
      len -= run;
      continue;
    }
    PartitionResult part = partition(v, len, choice.pivot, is_less);
    usize mid = part.mid;
    was_balanced = (mid < len - mid ? mid : len - mid) >= len / 8;
    was_partitioned = part.was_partitioned;

    T* left = v;
    usize left_len = mid;
    T* pivot = v + mid;
    T* right = v + mid + 1;
    usize right_len = len - mid - 1;
    // Recursing only into the shorter side keeps the stack at O(log n).
    if (left_len < right_len) {
      recurse(left, left_len, pred, limit, is_less);
      v = right;
      len = right_len;
      pred = pivot;
    } else {
      recurse(right, right_len, pivot, limit, is_less);
      v = left;
      len = left_len;
    }
  }
}

}  // namespace internal

// Sorts v[0..len) by the strict order `is_less(a, b)` ("a goes before b"), unstably.
template <class T, class F>
void quicksort(T* v, usize len, F&& is_less) {
  u32 limit = u32(std::bit_width(len));
  internal::recurse(v, len, static_cast<const T*>(nullptr), limit, is_less);
}

// Sorts by operator<.
template <class R>
  requires internal::MutableContiguous<R>
void sort_unstable(R&& range) {
  using T = internal::ElementOf<R>;
  quicksort(range.data(), internal::length_of(range), [](const T& a, const T& b) { return bool(a < b); });
}

// Sorts by `compare(a, b)`, which returns a three-way result (a <compare> ordering,
// or an int that is negative for "less").
template <class R, class C>
  requires internal::MutableContiguous<R>
void sort_unstable_by(R&& range, C&& compare) {
  using T = internal::ElementOf<R>;
  quicksort(range.data(), internal::length_of(range),
            [&](const T& a, const T& b) { return internal::ordering_is_less(compare(a, b)); });
}

// Sorts by `key(element) < key(element)`; the key is computed for every comparison.
template <class R, class K>
  requires internal::MutableContiguous<R>
void sort_unstable_by_key(R&& range, K&& key) {
  using T = internal::ElementOf<R>;
  quicksort(range.data(), internal::length_of(range), [&](const T& a, const T& b) { return bool(key(a) < key(b)); });
}

}  // namespace zorv::slice

namespace zorv {
using slice::sort_unstable;
using slice::sort_unstable_by;
using slice::sort_unstable_by_key;
}  // namespace zorv
