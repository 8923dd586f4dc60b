// Views of byte buffers for vectored input and output:
//
//   io::IoSlice parts[] = {io::IoSlice(head), io::IoSlice(body)};
//   writer.write_vectored(parts);            // one writev(2) with both parts
//   Slice<io::IoSlice> rest(parts);
//   io::IoSlice::advance(rest, n);           // drop the first n bytes of the list
//
// `IoSlice` (read-only) and `IoSliceMut` (writable) have exactly the layout of the C
// `struct iovec` (base pointer, then length), so an array of them is handed to
// readv(2)/writev(2) as it is, without copying.
#pragma once

#include <sys/uio.h>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::io {

// A read-only view of bytes for vectored writes.
class IoSlice {
 public:
  constexpr IoSlice() : vec_{nullptr, 0} {}
  IoSlice(Slice<const u8> buf) : vec_{const_cast<u8*>(buf.data()), buf.len()} {}
  IoSlice(Str s) : vec_{const_cast<char*>(s.data()), s.len()} {}

  const u8* data() const { return static_cast<const u8*>(vec_.iov_base); }
  usize len() const { return vec_.iov_len; }
  bool is_empty() const { return vec_.iov_len == 0; }
  Slice<const u8> as_slice() const { return {data(), len()}; }
  operator Slice<const u8>() const { return as_slice(); }

  // The bytes in the list `bufs`.
  static usize total_len(Slice<const IoSlice> bufs) {
    usize n = 0;
    for (const IoSlice& b : bufs) n += b.len();
    return n;
  }

  // Drops the first `n` bytes of the list `bufs`: every leading slice that ends at
  // or before `n` is removed from the view, and the first remaining slice starts
  // that much later. Advancing by 0 removes the leading empty slices. Panics with
  // "advancing IoSlice beyond its length" when `n` exceeds the bytes in the list.
  ZORV_API static void advance(Slice<IoSlice>& bufs, usize n);
  // Moves this slice's start forward by `n` bytes; panics with "advancing IoSlice
  // beyond its length" when `n` exceeds its length.
  ZORV_API void advance_self(usize n);

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(as_slice()).finish(); }

 private:
  struct iovec vec_;
};

// A writable view of bytes for vectored reads.
class IoSliceMut {
 public:
  constexpr IoSliceMut() : vec_{nullptr, 0} {}
  IoSliceMut(Slice<u8> buf) : vec_{buf.data(), buf.len()} {}

  u8* data() const { return static_cast<u8*>(vec_.iov_base); }
  usize len() const { return vec_.iov_len; }
  bool is_empty() const { return vec_.iov_len == 0; }
  Slice<u8> as_slice() const { return {data(), len()}; }
  operator Slice<u8>() const { return as_slice(); }

  // The bytes in the list `bufs`.
  static usize total_len(Slice<const IoSliceMut> bufs) {
    usize n = 0;
    for (const IoSliceMut& b : bufs) n += b.len();
    return n;
  }

  // As `IoSlice::advance`.
  ZORV_API static void advance(Slice<IoSliceMut>& bufs, usize n);
  ZORV_API void advance_self(usize n);

  // The list of its bytes.
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(Slice<const u8>(as_slice())).finish(); }

 private:
  struct iovec vec_;
};

static_assert(sizeof(IoSlice) == sizeof(struct iovec) && alignof(IoSlice) == alignof(struct iovec));
static_assert(sizeof(IoSliceMut) == sizeof(struct iovec) && alignof(IoSliceMut) == alignof(struct iovec));

}  // namespace zorv::io
