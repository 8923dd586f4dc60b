// The search schemes behind the generated tables of unicode_data.cpp and
// printable.cpp. Internal to the library: only the generated sources include this.
// The table layouts are described in tools/unicode/gen_tables.py.
#pragma once

#include "zorv/core/unicode/unicode_data.hpp"

namespace zorv::unicode::internal {

// Skip search. `runs` are the segment headers (low 21 bits: the code point where
// the segment ends; high 11 bits: the index of its first run in `offsets`), sorted;
// `offsets` the run lengths alternating outside / inside the property, starting
// outside. The last header ends beyond U+10FFFF, so every value finds a segment.
template <usize R, usize O>
bool skip_search(u32 needle, const u32 (&runs)[R], const u8 (&offsets)[O]) {
  if (needle > 0x10FFFF) return false;  // not a scalar value: no property
  // The first segment ending after the needle (a segment ending exactly at it
  // belongs to the run that starts there, the next segment).
  u32 key = needle << 11;
  usize lo = 0, hi = R;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    u32 h = runs[mid] << 11;
    if (h <= key) lo = mid + 1;
    else hi = mid;
  }
  usize i = lo;
  usize offset_idx = runs[i] >> 21;
  usize end = i + 1 < R ? usize(runs[i + 1] >> 21) : O;
  u32 prev = i > 0 ? runs[i - 1] & 0x1FFFFF : 0;
  u32 total = needle - prev;
  // The last run of a segment is never read: its length is implied by the header.
  u32 prefix_sum = 0;
  for (usize k = offset_idx + 1; k < end; ++k) {
    prefix_sum += offsets[offset_idx];
    if (prefix_sum > total) break;
    ++offset_idx;
  }
  return offset_idx % 2 == 1;
}

// Bitset search: 64-value words, 16 words a chunk; see gen_tables.py.
template <usize C, usize R, usize W, usize M>
bool bitset_search(u32 needle, const u8 (&chunks_map)[C], const u8 (&index_chunks)[R][16],
                   const u64 (&canonical)[W], const u8 (&mapping)[M][2]) {
  u32 bucket = needle / 64;
  u32 chunk = bucket / 16;
  if (chunk >= C) return false;
  usize idx = index_chunks[chunks_map[chunk]][bucket % 16];
  u64 word;
  if (idx < W) {
    word = canonical[idx];
  } else {
    const u8* m = mapping[idx - W];
    word = canonical[m[0]];
    u8 how = m[1];
    u32 amount = how & 0x3F;
    if (how & 0x40) word = ~word;
    if (how & 0x80) word >>= amount;
    else word = (word << amount) | (word >> ((64 - amount) & 63));
  }
  return (word >> (needle % 64)) & 1;
}

// One entry of a case-mapping table: the key and its mapping.
struct CaseEntry {
  char32_t key;
  char32_t value[3];
};

template <usize N>
conversions::Mapping case_lookup(char32_t c, const CaseEntry (&table)[N]) {
  usize lo = 0, hi = N;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (table[mid].key < c) lo = mid + 1;
    else hi = mid;
  }
  if (lo < N && table[lo].key == c) return {{table[lo].value[0], table[lo].value[1], table[lo].value[2]}};
  return {{c, 0, 0}};
}

}  // namespace zorv::unicode::internal
