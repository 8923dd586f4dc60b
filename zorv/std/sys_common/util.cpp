/*
 * Writes text to file descriptors and reports fatal errors on descriptor 2. `write_all_fd` does
 * the writing for both sinks: `FdWriter` passes each piece on at once, while `LineFdWriter`
 * gathers a line in its buffer first. `abort` and `report_overflow` format through `dumb_print`,
 * which uses the unbuffered sink.
 */
#include "zorv/std/sys_common/util.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "zorv/std/sys_common/thread_info.hpp"

namespace zorv::sys::unix_ {

bool write_all_fd(int fd, const void* bytes, usize len) {
  const char* p = static_cast<const char*>(bytes);
  while (len > 0) {
    ssize_t n = ::write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this a zero return would loop forever, since `len` would not shrink.
    if (n == 0) return false;
    p += n;
    len -= usize(n);
  }
  return true;
}

fmt::Result FdWriter::write_str(Str s) {
  if (write_all_fd(fd_, s.data(), s.len())) return Ok();
  return Err(fmt::Error{});
}

fmt::Result LineFdWriter::flush() {
  if (len_ == 0) return Ok();
  bool ok = write_all_fd(fd_, buf_, len_);
  // Emptied even after a failed write, so the destructor's flush does not send the same bytes
  // again.
  len_ = 0;
  return ok ? fmt::Result(Ok()) : fmt::Result(Err(fmt::Error{}));
}

fmt::Result LineFdWriter::write_str(Str s) {
  const char* p = s.data();
  usize n = s.len();
  while (n > 0) {
    // Up to and including the next newline, or all that is left.
    const void* nl = std::memchr(p, '\n', n);
    usize take = nl ? usize(static_cast<const char*>(nl) - p) + 1 : n;
    while (take > 0) {
      usize room = CAPACITY - len_;
      // With an empty buffer, a 1500-byte line goes out as 1024 bytes and then 476.
      usize k = take < room ? take : room;
      std::memcpy(buf_ + len_, p, k);
      len_ += k;
      p += k;
      n -= k;
      take -= k;
      // A full buffer goes out even mid-line; a finished line at once.
      if (len_ == CAPACITY || (take == 0 && nl)) ZORV_TRY(flush());
    }
  }
  return Ok();
}

}  // namespace zorv::sys::unix_

namespace zorv::sys_common::util {

void dumb_print(const fmt::Arguments& args) {
  sys::unix_::FdWriter err(2);
  (void)fmt::write(err, args);
}

void abort(const fmt::Arguments& args) {
  dumb_print("fatal runtime error: {}\n", args);
  std::abort();
}

void report_overflow() {
  dumb_print("\nthread '{}' has overflowed its stack\n", thread_info::current_thread_name().unwrap_or("<unknown>"));
}

}  // namespace zorv::sys_common::util
