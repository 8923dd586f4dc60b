// Copying between descriptors inside the kernel: copy_file_range(2) between regular
// files, sendfile(2) from a mappable source (a regular file, a block device) to any
// descriptor, splice(2) when one end is a pipe. The bytes never enter user memory.
//
//   FdMeta in = FdMeta::of_fd(src);                 // statx / fstat64 of the descriptor
//   if (in.copy_file_range_candidate()) {
//     CopyResult r = copy_regular_files(src, dst, limit);
//     if (r.kind() == CopyResult::Kind::Fallback) ...   // r.bytes() done; copy the rest
//   }
//
// Each loop copies from the descriptors' current positions (no offsets are passed;
// the kernel advances them) and never through a buffer of its own: when the kernel
// cannot serve a pair of descriptors, the loop says so with a `Fallback` result
// carrying what it did copy, and the caller finishes the job (`io::generic_copy`).
// A kernel call that is missing or forbidden (ENOSYS, EPERM from a system-call
// filter) is remembered for the rest of the process in a relaxed atomic flag, so
// later copies fall back at the cost of one load; two threads that probe at once
// store the same answer. Calls interrupted by a signal (EINTR) are retried.
//
// `io::copy` (zorv/std/io/copy.hpp) chooses among the loops; `fs::copy` uses
// `copy_regular_files` directly.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "zorv/core/option.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/sys/unix/fs.hpp"

namespace zorv::sys::unix_::kernel_copy {

// What is known about one descriptor.
// Debug: Metadata(FileAttr { .. }), Socket, Pipe or NoneObtained.
class ZORV_API FdMeta {
 public:
  enum class Kind : u8 {
    Metadata,      // the descriptor's attributes, from statx or fstat64
    Socket,        // a socket; nothing was queried
    Pipe,          // a pipe; nothing was queried
    NoneObtained,  // nothing known: the query failed, or was not worth making
  };

  static FdMeta metadata(const fs::FileAttr& attr) { return FdMeta(attr); }
  static FdMeta socket() { return FdMeta(Kind::Socket); }
  static FdMeta pipe() { return FdMeta(Kind::Pipe); }
  static FdMeta none_obtained() { return FdMeta(Kind::NoneObtained); }
  // The attributes of `fd` (statx, else fstat64), or NoneObtained when the query
  // fails.
  static FdMeta of_fd(int fd);

  Kind kind() const { return kind_; }
  // The attributes of a `Metadata` value; null for the other kinds.
  const fs::FileAttr* attr() const { return attr_.is_some() ? &*attr_ : nullptr; }

  // Pipe, NoneObtained, and metadata of a FIFO; never a socket.
  bool maybe_fifo() const;
  // Metadata of a regular file with a size above 0, or of a block device.
  bool potential_sendfile_source() const;
  // Metadata of a regular file with a size above 0, and NoneObtained.
  bool copy_file_range_candidate() const;

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit FdMeta(Kind kind) : kind_(kind) {}
  explicit FdMeta(const fs::FileAttr& attr) : kind_(Kind::Metadata), attr_(Some(attr)) {}

  Kind kind_;
  Option<fs::FileAttr> attr_;
};

// One end of a copy: what is known about it, and its descriptor when it has one
// that the kernel may use directly. Debug: CopyParams(FdMeta, Option<fd>).
struct ZORV_API CopyParams {
  FdMeta meta;
  Option<int> fd;

  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The outcome of a copy loop. Debug: Ended(n), Error(error, n) or Fallback(n).
class CopyResult {
 public:
  enum class Kind : u8 {
    Ended,     // finished, at end of input or at the limit
    Error,     // an I/O error; the count says what was copied before it
    Fallback,  // the kernel cannot do (the rest of) this copy; the count was copied
  };

  static CopyResult ended(u64 n) { return CopyResult(Kind::Ended, n); }
  static CopyResult fallback(u64 n) { return CopyResult(Kind::Fallback, n); }
  static CopyResult error(io::Error&& err, u64 n) { return CopyResult(std::move(err), n); }

  Kind kind() const { return kind_; }
  // The bytes copied by the loop (in every outcome).
  u64 bytes() const { return bytes_; }
  // The error of an `Error` result; panics with "called `Option::unwrap()` on a
  // `None` value" for the other kinds.
  const io::Error& error(panic::Location loc = panic::Location::caller()) const { return error_.unwrap(loc); }
  io::Error take_error(panic::Location loc = panic::Location::caller()) { return std::move(error_.unwrap(loc)); }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  CopyResult(Kind kind, u64 n) : kind_(kind), bytes_(n) {}
  CopyResult(io::Error&& err, u64 n) : kind_(Kind::Error), bytes_(n), error_(Some(std::move(err))) {}

  Kind kind_;
  u64 bytes_;
  Option<io::Error> error_;
};

// Which call `sendfile_splice` makes.
enum class SpliceMode : u8 { Sendfile, Splice };

// The most one copy_file_range call is asked for (1 GiB).
inline constexpr usize COPY_FILE_RANGE_CHUNK = 1073741824;
// The most one sendfile or splice call is asked for.
inline constexpr usize SENDFILE_SPLICE_CHUNK = 2147479552;

// Whether copy_file_range works: 0 not probed yet, 1 unavailable, 2 available.
extern std::atomic<u8> HAS_COPY_FILE_RANGE;
// False once sendfile was refused with ENOSYS or EPERM.
extern std::atomic<bool> HAS_SENDFILE;
// False once splice was refused with ENOSYS or EPERM.
extern std::atomic<bool> HAS_SPLICE;

// Copies at most `max_len` bytes from `reader` to `writer` with copy_file_range,
// 1 GiB per call. The first use in the process probes the call (descriptors -1, -1:
// EBADF means it exists; anything else marks it unavailable).
//   Ended(n): end of input or `max_len` reached (Ended(0) for `max_len` 0).
//   Fallback(0): the call is unavailable, or refuses these descriptors (EXDEV across
//     file systems, EINVAL, EOPNOTSUPP, EBADF for a writer opened to append), or its
//     first call copied nothing (a file whose size is not its content, as in /proc).
//   Fallback(n): EOVERFLOW after n bytes.
//   Error(e, n): any other error after n bytes.
// Panics with "assertion failed: `(left == right)`" when the call refuses the
// descriptors after it has already copied some bytes (the kernel never does that).
CopyResult copy_regular_files(int reader, int writer, u64 max_len);

// Copies at most `len` bytes from `reader` to `writer` with sendfile or splice, at
// most SENDFILE_SPLICE_CHUNK bytes per call, until a call returns 0 (end of input).
//   Ended(n): end of input or `len` reached.
//   Fallback(0): the mode's call is unavailable (remembered after ENOSYS or EPERM) or
//     refuses these descriptors (EINVAL).
//   Fallback(n): sendfile failed with EOVERFLOW after n bytes.
//   Error(e, n): any other error after n bytes.
// Panics with "assertion failed: `(left == right)`" when ENOSYS, EPERM or EINVAL
// comes after some bytes were copied.
CopyResult sendfile_splice(SpliceMode mode, int reader, int writer, u64 len);

// The description of standard stream `fd` as a copy end: as a source its attributes
// (NoneObtained when the query fails), as a destination NoneObtained; without a
// descriptor when it is closed, since a closed standard stream reads as empty and
// takes every write, which only the buffered path does.
ZORV_API CopyParams std_stream_params(int fd, bool as_source);

namespace internal {

// The three kernel calls, as the loops make them. Tests replace them to make a call
// unavailable or to fail it at a chosen point; nothing else should.
struct Calls {
  ssize_t (*copy_file_range)(int fd_in, loff_t* off_in, int fd_out, loff_t* off_out, usize len, unsigned flags);
  ssize_t (*sendfile)(int out_fd, int in_fd, off_t* offset, usize count);
  ssize_t (*splice)(int fd_in, loff_t* off_in, int fd_out, loff_t* off_out, usize len, unsigned flags);
};

// The real calls: the C library's copy_file_range and splice when it has them
// (looked up by name once), else the raw system calls; sendfile from the C library.
Calls real_calls();
// Installs `calls` for every later copy and returns the previous set.
Calls set_calls(const Calls& calls);
// Puts the three availability flags back to their start values (0, true, true).
void reset_availability();

}  // namespace internal

}  // namespace zorv::sys::unix_::kernel_copy
