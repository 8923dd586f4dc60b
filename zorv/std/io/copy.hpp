// Copying a reader into a writer:
//
//   io::Result<u64> n = io::copy(file, socket);       // in the kernel when it can
//   io::Result<u64> m = io::copy(io::take(in, 4096), out.lock());
//   io::Result<u64> k = io::generic_copy(reader, writer);   // always through a buffer
//
// `io::copy` returns the number of bytes copied until the reader's end of stream
// (or its limit, for `Take`). When both ends are descriptor-backed streams (files,
// pipes, sockets, the locked standard streams, and buffered adapters and `Take` over
// them) the bytes move inside the kernel without entering user memory:
// copy_file_range between regular files, sendfile from a regular file or block
// device, splice when either end may be a pipe (zorv/std/sys/unix/kernel_copy.hpp).
// Before that, what the ends hold in memory is handed on in order: the reader's
// buffered bytes are written to the writer, then the writer is flushed. A limit of
// `Take` is passed to the kernel and lowered by what the kernel copied. Whatever the
// kernel cannot do is finished by `generic_copy`, so every pair of streams copies
// completely. Other streams go through `generic_copy` directly.
//
// `generic_copy` moves the bytes through one 8192-byte buffer (DEFAULT_BUF_SIZE):
// `read` into it until end of stream, `write_all` of each piece. Interrupted reads
// are retried; any other error is returned, and what was written before it stays
// written.
//
// A stream type takes part by specialising `CopyRead` (as a source) and `CopyWrite`
// (as a destination) beside its definition; see those templates below. For a
// program's own reader over a pipe descriptor:
//
//   template <>
//   struct zorv::io::CopyRead<MyPipeReader> : zorv::io::CopyReadFd {
//     static zorv::io::CopyParams properties(MyPipeReader& r) {
//       return {zorv::io::FdMeta::pipe(), zorv::Some(r.fd())};
//     }
//   };
#pragma once

#include <concepts>
#include <type_traits>

#include "zorv/std/io/traits.hpp"
#include "zorv/std/sys/unix/kernel_copy.hpp"

namespace zorv::io {

using sys::unix_::kernel_copy::CopyParams;
using sys::unix_::kernel_copy::FdMeta;

// The number of bytes copied until the reader's end of stream.
ZORV_API Result<u64> generic_copy(Read& reader, Write& writer);

// How a reader type `T` takes part in kernel-assisted copying. The primary template
// is empty: such readers are copied by `generic_copy`. A specialisation provides
//   static CopyParams properties(T& r);      what is known about the descriptor, and
//                                            the descriptor when the kernel may read it
//   static Result<u64> drain_to(T& r, Write& w, u64 limit);
//                                            writes at most `limit` bytes that `r`
//                                            holds in memory to `w`, returns the count
//   static u64 min_limit(T& r);              the most bytes `r` may still deliver
//   static void taken(T& r, u64 n);          `n` bytes were read from the descriptor
// and may inherit `CopyReadFd` for the last three when `r` buffers nothing and has no
// limit.
template <class T>
struct CopyRead {};

// How a writer type `T` takes part: a specialisation provides
//   static CopyParams properties(T& w);
// (whatever `w` buffers is written out by its `flush` before the kernel writes).
template <class T>
struct CopyWrite {};

// The members of a `CopyRead` specialisation for a reader that buffers nothing and
// has no limit.
struct CopyReadFd {
  template <class T>
  static Result<u64> drain_to(T&, Write&, u64) {
    return Ok(u64(0));
  }
  template <class T>
  static u64 min_limit(T&) {
    return ~u64(0);
  }
  template <class T>
  static void taken(T&, u64) {}
};

// A reader type with a `CopyRead` specialisation.
template <class T>
concept CopySource = std::is_base_of_v<Read, T> && requires(T& r, Write& w, u64 n) {
  { CopyRead<T>::properties(r) } -> std::same_as<CopyParams>;
  { CopyRead<T>::drain_to(r, w, n) } -> std::same_as<Result<u64>>;
  { CopyRead<T>::min_limit(r) } -> std::same_as<u64>;
  CopyRead<T>::taken(r, n);
};

// A writer type with a `CopyWrite` specialisation.
template <class T>
concept CopySink = std::is_base_of_v<Write, T> && requires(T& w) {
  { CopyWrite<T>::properties(w) } -> std::same_as<CopyParams>;
};

namespace internal {

// The two ends of `io::copy`, with their types erased.
class CopyReader {
 public:
  explicit CopyReader(Read& r) : read(r) {}
  CopyReader(const CopyReader&) = delete;
  CopyReader& operator=(const CopyReader&) = delete;
  virtual CopyParams properties() = 0;
  virtual Result<u64> drain_to(Write& w, u64 limit) = 0;
  virtual u64 min_limit() = 0;
  virtual void taken(u64 n) = 0;
  Read& read;

 protected:
  ~CopyReader() = default;
};

class CopyWriter {
 public:
  explicit CopyWriter(Write& w) : write(w) {}
  CopyWriter(const CopyWriter&) = delete;
  CopyWriter& operator=(const CopyWriter&) = delete;
  virtual CopyParams properties() = 0;
  Write& write;

 protected:
  ~CopyWriter() = default;
};

template <CopySource T>
class CopyReaderOf final : public CopyReader {
 public:
  explicit CopyReaderOf(T& r) : CopyReader(r), r_(r) {}
  CopyParams properties() override { return CopyRead<T>::properties(r_); }
  Result<u64> drain_to(Write& w, u64 limit) override { return CopyRead<T>::drain_to(r_, w, limit); }
  u64 min_limit() override { return CopyRead<T>::min_limit(r_); }
  void taken(u64 n) override { CopyRead<T>::taken(r_, n); }

 private:
  T& r_;
};

template <CopySink T>
class CopyWriterOf final : public CopyWriter {
 public:
  explicit CopyWriterOf(T& w) : CopyWriter(w), w_(w) {}
  CopyParams properties() override { return CopyWrite<T>::properties(w_); }

 private:
  T& w_;
};

// The dispatcher behind `io::copy` for two descriptor-backed ends.
ZORV_API Result<u64> copy_through_kernel(CopyReader& reader, CopyWriter& writer);

}  // namespace internal

// Copies `reader` into `writer` until the reader's end of stream and returns the
// number of bytes copied; in the kernel when both ends allow it (see the top of this
// file), else through `generic_copy`. An error is returned as it comes; the bytes
// copied before it stay copied. Either end may be a temporary (`io::take(f, n)`,
// `out.lock()`).
template <class R, class W, class RT = std::remove_reference_t<R>, class WT = std::remove_reference_t<W>>
  requires std::is_base_of_v<Read, RT> && std::is_base_of_v<Write, WT> && (!std::is_const_v<RT>) &&
           (!std::is_const_v<WT>)
Result<u64> copy(R&& reader, W&& writer) {
  if constexpr (CopySource<RT> && CopySink<WT>) {
    internal::CopyReaderOf<RT> r(reader);
    internal::CopyWriterOf<WT> w(writer);
    return internal::copy_through_kernel(r, w);
  } else {
    return generic_copy(reader, writer);
  }
}

}  // namespace zorv::io
