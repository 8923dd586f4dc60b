// Stable in-place sorting: a natural-run merge sort with a scratch buffer on the
// library's heap.
//
//   zorv::slice::sort(v);                                // by operator<
//   zorv::slice::sort_by(v, [](auto& a, auto& b) { return a.name <=> b.name; });
//   zorv::slice::sort_by_key(v, [](auto& p) { return p.age; });
//
// `v` is any mutable contiguous range: `Vec<T>&`, `Slice<T>`, `std::span<T>` (and
// `std::vector`, `std::array`). The same names are available as `zorv::sort` and so on;
// the unstable forms are in zorv/core/slice/sort.hpp and re-exported here.
//
// Contract of all entry points:
// - Equal elements keep their input order.
// - O(n log n) comparisons, linear on already sorted or strictly reversed input.
// - Slices of up to 20 elements are insertion-sorted without allocating; longer ones
//   allocate one scratch buffer of len / 2 elements plus the run stack. Allocation
//   failure ends the process through `handle_alloc_error`.
// - The order must be a strict weak order. An inconsistent comparison leaves the
//   elements in an unspecified order but never loses or duplicates an element.
// - If the comparison unwinds (a panic or a C++ exception), every element is still
//   present exactly once and the scratch buffer is freed.
// - Elements are moved with their move constructor and move assignment, which must
//   not throw.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zorv/alloc/raw_vec.hpp"
#include "zorv/core/slice/sort.hpp"

namespace zorv::slice {

namespace internal {

// A sorted run on the merge stack: v[start..start + len).
struct Run {
  usize start;
  usize len;
};

inline constexpr usize NO_MERGE = usize(-1);

// Decides whether the run stack (the top run is the leftmost in the slice) needs a
// merge, and which one: the index i of the pair (i, i + 1), or NO_MERGE. The rules keep
// run lengths growing quickly down the stack, so the stack stays logarithmic, and merge
// everything once the top run reaches the start of the slice.
inline usize collapse(const Run* runs, usize n) {
  if (n >= 2 && (runs[n - 1].start == 0 || runs[n - 2].len <= runs[n - 1].len ||
                 (n >= 3 && runs[n - 3].len <= runs[n - 2].len + runs[n - 1].len) ||
                 (n >= 4 && runs[n - 4].len <= runs[n - 3].len + runs[n - 2].len))) {
    if (n >= 3 && runs[n - 3].len < runs[n - 1].len) return n - 3;
    return n - 2;
  }
  return NO_MERGE;
}

// The buffered run of a merge: buf[0..count) holds live elements, of which
// [start, end) are not merged yet; `dest` is the hole in the slice they fill. The
// destructor moves them there (also when the comparison unwinds) and ends the
// buffer elements' lifetimes.
template <class T>
struct MergeHole {
  T* start;
  T* end;
  T* dest;
  T* buf;
  usize count;
  MergeHole(T* s, T* e, T* d, T* b, usize n) : start(s), end(e), dest(d), buf(b), count(n) {}
  MergeHole(const MergeHole&) = delete;
  MergeHole& operator=(const MergeHole&) = delete;
  ~MergeHole() {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (start < end) std::memcpy(static_cast<void*>(dest), start, usize(end - start) * sizeof(T));
    } else {
      for (T* p = start; p < end; ++p, ++dest) *dest = std::move(*p);
      for (usize i = 0; i < count; ++i) buf[i].~T();
    }
  }
};

// Moves n elements from the slice into uninitialised buffer storage.
template <class T>
inline void move_to_buffer(T* buf, T* src, usize n) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    std::memcpy(static_cast<void*>(buf), src, n * sizeof(T));
  } else {
    for (usize i = 0; i < n; ++i) new (buf + i) T(std::move(src[i]));
  }
}

// Merges the sorted runs v[0..mid) and v[mid..len) into one, stably. The shorter run
// goes to `buf` (room for min(mid, len - mid) elements): a shorter left run is merged
// forwards, a shorter right run backwards.
template <class T, class F>
void merge(T* v, usize len, usize mid, T* buf, F& is_less) {
  T* v_mid = v + mid;
  T* v_end = v + len;
  if (mid <= len - mid) {
    move_to_buffer(buf, v, mid);
    MergeHole<T> hole{buf, buf + mid, v, buf, mid};
    T* right = v_mid;
    while (hole.start < hole.end && right < v_end) {
      // Ties take the left element first. The source is selected without a branch:
      // on random data the outcome is unpredictable.
      bool take_right = is_less(*right, *hole.start);
      T* src = take_right ? right : hole.start;
      *hole.dest = std::move(*src);
      right += take_right;
      hole.start += !take_right;
      ++hole.dest;
    }
  } else {
    usize n = len - mid;
    move_to_buffer(buf, v_mid, n);
    // Here `dest` is the end of the unmerged left run; the hole is [dest, out).
    MergeHole<T> hole{buf, buf + n, v_mid, buf, n};
    T* out = v_end;
    while (v < hole.dest && buf < hole.end) {
      // Ties take the right element last.
      bool take_left = is_less(*(hole.end - 1), *(hole.dest - 1));
      T* src = take_left ? hole.dest - 1 : hole.end - 1;
      --out;
      *out = std::move(*src);
      hole.dest -= take_left;
      hole.end -= !take_left;
    }
  }
}

}  // namespace internal

// Sorts v[0..len) stably by the strict order `is_less(a, b)` ("a goes before b").
template <class T, class F>
void merge_sort(T* v, usize len, F&& is_less) {
  constexpr usize MAX_INSERTION = 20;
  constexpr usize MIN_RUN = 10;

  if (len <= MAX_INSERTION) {
    for (usize i = len; i-- > 1;) internal::move_head_into_place(v + i - 1, len - i + 1, is_less);
    return;
  }

  raw_vec::RawVec<T> buf = raw_vec::RawVec<T>::with_capacity(len / 2);
  // The run stack. Its merge rules keep it logarithmic in the length; it lives on the
  // raw buffer type (not Vec) so that vec.hpp may include this header.
  raw_vec::RawVec<internal::Run> run_buf = raw_vec::RawVec<internal::Run>::with_capacity(16);
  usize run_count = 0;

  // Natural runs are found from the end towards the start and pushed; the stack is
  // collapsed after every push.
  usize end = len;
  while (end > 0) {
    usize start = end - 1;
    if (start > 0) {
      --start;
      if (is_less(v[start + 1], v[start])) {
        while (start > 0 && is_less(v[start], v[start - 1])) --start;
        // Strictly descending: reversing cannot reorder equal elements.
        internal::reverse(v + start, end - start);
      } else {
        while (start > 0 && !is_less(v[start], v[start - 1])) --start;
      }
    }
    // Short runs are lengthened by insertion up to MIN_RUN elements.
    while (start > 0 && end - start < MIN_RUN) {
      --start;
      internal::move_head_into_place(v + start, end - start, is_less);
    }
    run_buf.reserve(run_count, 1);
    run_buf.ptr()[run_count++] = internal::Run{start, end - start};
    end = start;

    for (;;) {
      internal::Run* runs = run_buf.ptr();
      usize r = internal::collapse(runs, run_count);
      if (r == internal::NO_MERGE) break;
      internal::Run left = runs[r + 1];
      internal::Run right = runs[r];
      internal::merge(v + left.start, left.len + right.len, left.len, buf.ptr(), is_less);
      runs[r] = internal::Run{left.start, left.len + right.len};
      for (usize i = r + 1; i + 1 < run_count; ++i) runs[i] = runs[i + 1];
      --run_count;
    }
  }
}

// Sorts stably by operator<.
template <class R>
  requires internal::MutableContiguous<R>
void sort(R&& range) {
  using T = internal::ElementOf<R>;
  merge_sort(range.data(), internal::length_of(range), [](const T& a, const T& b) { return bool(a < b); });
}

// Sorts stably by `compare(a, b)`, which returns a three-way result (a <compare>
// ordering, or an int that is negative for "less").
template <class R, class C>
  requires internal::MutableContiguous<R>
void sort_by(R&& range, C&& compare) {
  using T = internal::ElementOf<R>;
  merge_sort(range.data(), internal::length_of(range),
             [&](const T& a, const T& b) { return internal::ordering_is_less(compare(a, b)); });
}

// Sorts stably by `key(element) < key(element)`; the key is computed for every
// comparison.
template <class R, class K>
  requires internal::MutableContiguous<R>
void sort_by_key(R&& range, K&& key) {
  using T = internal::ElementOf<R>;
  merge_sort(range.data(), internal::length_of(range), [&](const T& a, const T& b) { return bool(key(a) < key(b)); });
}

}  // namespace zorv::slice

namespace zorv {
using slice::sort;
using slice::sort_by;
using slice::sort_by_key;
}  // namespace zorv
