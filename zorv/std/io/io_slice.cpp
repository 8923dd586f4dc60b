/*
 * Advances byte views in place, one slice or a list at a time; the list forms share a template
 * that drops used-up slices and trims the next through advance_self.
 */
#include "zorv/std/io/io_slice.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::io {

namespace {

[[noreturn, gnu::cold]] void advance_past_end(const panic::Location& loc) {
  panicking::panic("advancing IoSlice beyond its length", loc);
}

template <class S>
void advance_list(Slice<S>& bufs, usize n, const panic::Location& loc) {
  // Leading slices that end at or before `n` go entirely.
  usize remove = 0;
  usize accumulated = 0;
  for (const S& b : bufs) {
    // With lengths 3, 5, 4 and n = 5, one slice goes, accumulated stays 3 and the second slice
    // loses 2 bytes.
    if (accumulated + b.len() > n) break;
    accumulated += b.len();
    ++remove;
  }
  // Narrowed before the length check, so a panic for too large n leaves the caller's list empty.
  bufs = Slice<S>(bufs.data() + remove, bufs.len() - remove);
  if (!bufs.is_empty()) {
    S& first = bufs.get_unchecked(0);
    if (n - accumulated > first.len()) advance_past_end(loc);
    // Changes the element in the caller's own array.
    first.advance_self(n - accumulated);
  } else if (n > accumulated) {
    advance_past_end(loc);
  }
}

}  // namespace

void IoSlice::advance_self(usize n) {
  if (n > vec_.iov_len) advance_past_end(panic::Location::caller());
  vec_.iov_len -= n;
  vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
}

void IoSliceMut::advance_self(usize n) {
  // n equal to the length passes and leaves an empty slice.
  if (n > vec_.iov_len) advance_past_end(panic::Location::caller());
  vec_.iov_len -= n;
  vec_.iov_base = static_cast<u8*>(vec_.iov_base) + n;
}

void IoSlice::advance(Slice<IoSlice>& bufs, usize n) { advance_list(bufs, n, panic::Location::caller()); }
void IoSliceMut::advance(Slice<IoSliceMut>& bufs, usize n) { advance_list(bufs, n, panic::Location::caller()); }

}  // namespace zorv::io
