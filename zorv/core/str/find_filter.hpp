// The fast path of substring search (internal to the searching code).
//
// A one-byte needle is the C library's byte search (vectorised). A longer needle goes
// through a 16-lane filter: for 16 candidate positions at once, compare the haystack
// with two bytes of the needle at their offsets (the two rarest by a fixed ranking of
// how common bytes are in text) and confirm only the positions where both agree. On
// text few positions pass and each haystack byte is read about twice.
//
// On input built to defeat the filter (nearly every position passes, then fails
// late) the confirmations are paid from a credit: it starts at `FILTER_CREDIT`, grows
// by `FILTER_CREDIT_PER_BYTE` for every position scanned and shrinks by the needle
// length for every failed confirmation. When it runs out the filter gives up and
// says where it stopped, and the caller finishes with Two-Way; a caller that keeps
// the credit across calls (a searcher) keeps the whole search linear.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::str::internal {

inline constexpr isize FILTER_CREDIT = 4096;
inline constexpr isize FILTER_CREDIT_PER_BYTE = 4;

struct FilterResult {
  enum class Kind : u8 { Found, Absent, GaveUp };
  Kind kind;
  // Found: where the occurrence starts. GaveUp, forwards: the first start position
  // not ruled out; backwards: the end bound of the windows not ruled out.
  usize at;
};

// The first occurrence of the `n` bytes at `x` (n >= 1) lying wholly in
// [from, end) of `h`.
FilterResult filter_first(const u8* h, usize from, usize end, const u8* x, usize n, isize* credit);
// The last such occurrence.
FilterResult filter_last(const u8* h, usize from, usize end, const u8* x, usize n, isize* credit);

}  // namespace zorv::str::internal
