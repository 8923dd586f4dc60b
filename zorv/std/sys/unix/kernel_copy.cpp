/*
 * Moves bytes between two descriptors inside the kernel, so the data need not pass through a
 * user-space buffer. Descriptor metadata tells which system calls are worth trying; each copy loop
 * then ends in a `CopyResult` saying whether it finished, failed or should be continued by a
 * buffered copy, together with the bytes already moved. Those bytes have advanced the descriptors'
 * own positions, so a continuation must count them and not copy them again. Process-wide atomics
 * remember which calls are unusable, and the calls themselves sit behind replaceable function
 * pointers.
 */
#include "zorv/std/sys/unix/kernel_copy.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys/unix/weak.hpp"

namespace zorv::sys::unix_::kernel_copy {

// 0 means not probed yet, 1 unusable, 2 usable. Relaxed order is enough because the value guards
// no other data; threads that race on 0 merely probe twice.
std::atomic<u8> HAS_COPY_FILE_RANGE{0};
// Starts out as usable without a probe; the first ENOSYS or EPERM from a real copy clears it for
// the whole process.
std::atomic<bool> HAS_SENDFILE{true};
std::atomic<bool> HAS_SPLICE{true};

namespace {

// ---- the kernel calls ---------------------------------------------------------------

// The system call numbers on x86-64, for C libraries without the wrappers.
constexpr long SYS_COPY_FILE_RANGE = 326;
constexpr long SYS_SPLICE = 275;

using CopyFileRangeFn = ssize_t (*)(int, loff_t*, int, loff_t*, usize, unsigned);
using SpliceFn = ssize_t (*)(int, loff_t*, int, loff_t*, usize, unsigned);

constinit weak::Weak COPY_FILE_RANGE_SYM("copy_file_range");
constinit weak::Weak SPLICE_SYM("splice");

ssize_t real_copy_file_range(int fd_in, loff_t* off_in, int fd_out, loff_t* off_out, usize len, unsigned flags) {
  if (Option<CopyFileRangeFn> f = COPY_FILE_RANGE_SYM.get_as<CopyFileRangeFn>())
    return (*f)(fd_in, off_in, fd_out, off_out, len, flags);
  // `syscall` reports failure as the wrapper does, with -1 and errno, so the callers need not know
  // which route was taken.
  return ::syscall(SYS_COPY_FILE_RANGE, fd_in, off_in, fd_out, off_out, len, flags);
}

ssize_t real_sendfile(int out_fd, int in_fd, off_t* offset, usize count) {
  return ::sendfile(out_fd, in_fd, offset, count);
}

ssize_t real_splice(int fd_in, loff_t* off_in, int fd_out, loff_t* off_out, usize len, unsigned flags) {
  if (Option<SpliceFn> f = SPLICE_SYM.get_as<SpliceFn>()) return (*f)(fd_in, off_in, fd_out, off_out, len, flags);
  return ::syscall(SYS_SPLICE, fd_in, off_in, fd_out, off_out, len, flags);
}

// The calls in use; tests swap them through internal::set_calls.
std::atomic<CopyFileRangeFn> COPY_FILE_RANGE_CALL{&real_copy_file_range};
std::atomic<decltype(internal::Calls::sendfile)> SENDFILE_CALL{&real_sendfile};
std::atomic<SpliceFn> SPLICE_CALL{&real_splice};

// A call's result with EINTR retried: the count, or -1 with errno set.
template <class F>
ssize_t retry_eintr(F&& call) {
  for (;;) {
    const ssize_t r = call();
    // EINTR is reported only when nothing was transferred, so repeating the call cannot duplicate
    // data.
    if (r != -1 || errno != EINTR) return r;
  }
}

u64 min_u64(u64 a, u64 b) { return a < b ? a : b; }

// The attributes of an open descriptor: statx(fd, "", AT_EMPTY_PATH), else fstat64.
io::Result<fs::FileAttr> fd_attr(int fd) {
  // An error from statx is returned as it is; fstat64 runs only when statx is unavailable.
  if (Option<io::Result<fs::FileAttr>> r = fs::try_statx(fd, "", AT_EMPTY_PATH)) return std::move(*r);
  struct stat64 st;
  if (::fstat64(fd, &st) == -1) return Err(io::Error::last_os_error());
  return Ok(fs::FileAttr(st));
}

// Size 0 is rejected because files such as those in /proc report it and still have content to
// read.
bool is_regular_with_content(const fs::FileAttr& a) { return a.file_type().is(S_IFREG) && a.size() > 0; }

}  // namespace

// ---- FdMeta -------------------------------------------------------------------------

FdMeta FdMeta::of_fd(int fd) {
  io::Result<fs::FileAttr> a = fd_attr(fd);
  // The failure itself is dropped: the copy can still be tried without knowing the file type.
  if (a.is_err()) return none_obtained();
  return metadata(a.value());
}

// Unknown metadata answers true, as the descriptor could be a pipe.
bool FdMeta::maybe_fifo() const {
  switch (kind_) {
    case Kind::Pipe:
    case Kind::NoneObtained: return true;
    case Kind::Socket: return false;
    case Kind::Metadata: return attr_->file_type().is(S_IFIFO);
  }
  return false;
}

// Unlike in `copy_file_range_candidate`, unknown metadata answers false here. A block device
// qualifies whatever its size, since stat reports 0 for it.
bool FdMeta::potential_sendfile_source() const {
  if (kind_ != Kind::Metadata) return false;
  return is_regular_with_content(*attr_) || attr_->file_type().is(S_IFBLK);
}

bool FdMeta::copy_file_range_candidate() const {
  // Trying an unknown descriptor is cheap: if the kernel refuses the pair with EINVAL,
  // `copy_regular_files` falls back with 0 bytes moved.
  if (kind_ == Kind::NoneObtained) return true;
  return kind_ == Kind::Metadata && is_regular_with_content(*attr_);
}

fmt::Result FdMeta::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Metadata:
      return f.debug_struct("Metadata")
          .field("file_type", attr_->file_type())
          .field("len", attr_->size())
          .finish();
    case Kind::Socket: return f.write_str("Socket");
    case Kind::Pipe: return f.write_str("Pipe");
    case Kind::NoneObtained: return f.write_str("NoneObtained");
  }
  return Ok();
}

fmt::Result CopyParams::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("CopyParams").field(meta).field(fd).finish();
}

fmt::Result CopyResult::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Ended: return f.debug_tuple("Ended").field(bytes_).finish();
    case Kind::Error: return f.debug_tuple("Error").field(*error_).field(bytes_).finish();
    case Kind::Fallback: return f.debug_tuple("Fallback").field(bytes_).finish();
  }
  return Ok();
}

// ---- copy_file_range ----------------------------------------------------------------

CopyResult copy_regular_files(int reader, int writer, u64 max_len) {
  // Loaded once, so the probe and the whole loop use the same function even if `set_calls` swaps
  // it meanwhile.
  CopyFileRangeFn call = COPY_FILE_RANGE_CALL.load(std::memory_order_relaxed);
  switch (HAS_COPY_FILE_RANGE.load(std::memory_order_relaxed)) {
    case 1: return CopyResult::fallback(0);
    case 0: {
      // With both descriptors invalid, a working call fails with EBADF before
      // touching anything. ENOSYS, EPERM from a filter, or any other answer (even
      // success) means it cannot be relied on.
      const bool works = call(-1, nullptr, -1, nullptr, 1, 0) == -1 && errno == EBADF;
      HAS_COPY_FILE_RANGE.store(works ? 2 : 1, std::memory_order_relaxed);
      if (!works) return CopyResult::fallback(0);
      break;
    }
    default: break;
  }

  u64 written = 0;
  while (written < max_len) {
    // A short count is normal and only shrinks the next request: with `max_len` 10 and 6 bytes
    // moved, the next call asks for at most 4.
    const usize n = usize(min_u64(max_len - written, COPY_FILE_RANGE_CHUNK));
    // Null offsets make the kernel use and advance the descriptors' own positions, which lets a
    // buffered copy carry on from there.
    const ssize_t r = retry_eintr([&] { return call(reader, nullptr, writer, nullptr, n, 0); });
    if (r > 0) {
      written += u64(r);
      continue;
    }
    // A first call that copies nothing is not trusted as the end of the input:
    // files whose size says nothing about their content (/proc, /sys) read as empty.
    if (r == 0) return written == 0 ? CopyResult::fallback(0) : CopyResult::ended(written);
    const int err = errno;
    switch (err) {
      // This one may come after progress, so the count goes along with the fallback.
      case EOVERFLOW: return CopyResult::fallback(written);
      case ENOSYS:
      case EXDEV:
      case EINVAL:
      case EPERM:
      case EOPNOTSUPP:
        // These describe the pair of descriptors, so they come with the first call.
        ZORV_ASSERT_EQ(written, u64(0));
        return CopyResult::fallback(0);
      case EBADF:
        // A writer opened with O_APPEND is refused with EBADF; the buffered path
        // writes to it. A descriptor that is really unusable fails there as well.
        if (written == 0) return CopyResult::fallback(0);
        return CopyResult::error(io::Error::from_raw_os_error(err), written);
      default: return CopyResult::error(io::Error::from_raw_os_error(err), written);
    }
  }
  // Reached once `max_len` bytes are moved, and at once for a `max_len` of 0, which makes no copy
  // call.
  return CopyResult::ended(written);
}

// ---- sendfile and splice ------------------------------------------------------------

CopyResult sendfile_splice(SpliceMode mode, int reader, int writer, u64 len) {
  // Each mode has its own flag, so losing splice leaves sendfile in use, and the reverse.
  std::atomic<bool>& available = mode == SpliceMode::Sendfile ? HAS_SENDFILE : HAS_SPLICE;
  if (!available.load(std::memory_order_relaxed)) return CopyResult::fallback(0);
  auto sendfile_call = SENDFILE_CALL.load(std::memory_order_relaxed);
  SpliceFn splice_call = SPLICE_CALL.load(std::memory_order_relaxed);

  u64 written = 0;
  while (written < len) {
    const usize n = usize(min_u64(len - written, SENDFILE_SPLICE_CHUNK));
    const ssize_t r = retry_eintr([&] {
      // sendfile takes the destination first, splice the source first.
      return mode == SpliceMode::Sendfile ? sendfile_call(writer, reader, nullptr, n)
                                          : splice_call(reader, nullptr, writer, nullptr, n, 0);
    });
    // Zero counts as the end of input even on the first call, unlike in `copy_regular_files`;
    // `potential_sendfile_source` turns away regular files of size 0, which could read as empty
    // here.
    if (r == 0) break;
    if (r > 0) {
      written += u64(r);
      continue;
    }
    const int err = errno;
    switch (err) {
      case ENOSYS:
      case EPERM:
        // ENOSYS and EPERM switch the mode off for later copies too, while EINVAL below concerns
        // only this pair of descriptors.
        available.store(false, std::memory_order_relaxed);
        ZORV_ASSERT_EQ(written, u64(0));
        return CopyResult::fallback(0);
      case EINVAL:
        ZORV_ASSERT_EQ(written, u64(0));
        return CopyResult::fallback(0);
      case EOVERFLOW:
        // Only sendfile hands over to the buffered copy here; splice reports the error with its
        // count.
        if (mode == SpliceMode::Sendfile) return CopyResult::fallback(written);
        return CopyResult::error(io::Error::from_raw_os_error(err), written);
      default: return CopyResult::error(io::Error::from_raw_os_error(err), written);
    }
  }
  return CopyResult::ended(written);
}

// ---- standard streams ---------------------------------------------------------------

CopyParams std_stream_params(int fd, bool as_source) {
  if (as_source) {
    io::Result<fs::FileAttr> a = fd_attr(fd);
    if (a.is_ok()) return CopyParams{FdMeta::metadata(a.value()), Some(fd)};
    // A closed stream yields no descriptor at all; other failures keep the descriptor and lose
    // only the metadata.
    if (a.error().raw_os_error() == Some(EBADF)) return CopyParams{FdMeta::none_obtained(), None};
    return CopyParams{FdMeta::none_obtained(), Some(fd)};
  }
  // For a destination only openness is checked, F_GETFD being a query without side effects. Its
  // metadata stays unknown, so `copy_file_range_candidate` accepts it; a stream opened for
  // appending is then refused with EBADF and falls back.
  if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) return CopyParams{FdMeta::none_obtained(), None};
  return CopyParams{FdMeta::none_obtained(), Some(fd)};
}

// ---- the test seam ------------------------------------------------------------------

namespace internal {

Calls real_calls() { return Calls{&real_copy_file_range, &real_sendfile, &real_splice}; }

// Returns the previous calls so that a test can restore them. The three pointers are swapped one
// by one, so a copy running at the same time may see a mixture.
Calls set_calls(const Calls& calls) {
  Calls old{COPY_FILE_RANGE_CALL.load(std::memory_order_relaxed), SENDFILE_CALL.load(std::memory_order_relaxed),
            SPLICE_CALL.load(std::memory_order_relaxed)};
  COPY_FILE_RANGE_CALL.store(calls.copy_file_range, std::memory_order_relaxed);
  SENDFILE_CALL.store(calls.sendfile, std::memory_order_relaxed);
  SPLICE_CALL.store(calls.splice, std::memory_order_relaxed);
  return old;
}

// Needed after a swap, because the flags still hold what was learned from the previous calls; 0
// makes the next `copy_regular_files` probe again.
void reset_availability() {
  HAS_COPY_FILE_RANGE.store(0, std::memory_order_relaxed);
  HAS_SENDFILE.store(true, std::memory_order_relaxed);
  HAS_SPLICE.store(true, std::memory_order_relaxed);
}

}  // namespace internal

}  // namespace zorv::sys::unix_::kernel_copy
