// Anonymous pipes: the ends a parent keeps of a child's standard streams, and the
// reading of two pipes at once without deadlock.
//
//   io::Result<Pipes> p = anon_pipe();          // both ends close-on-exec
//   Vec<u8> out, err;
//   io::Result<Unit> r = read2(std::move(out_pipe), out, std::move(err_pipe), err);
#pragma once

#include "zorv/std/sys/unix/fd.hpp"

namespace zorv::sys::unix_::pipe {

// One end of a pipe: an owned descriptor. Reads and writes are one system call each.
class AnonPipe {
 public:
  explicit AnonPipe(fd::FileDesc&& fd) : fd_(std::move(fd)) {}
  AnonPipe(AnonPipe&&) noexcept = default;
  AnonPipe& operator=(AnonPipe&&) noexcept = default;

  io::Result<usize> read(Slice<u8> buf) { return fd_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) { return fd_.read_vectored(bufs); }
  // Appends everything up to end of file (EINTR retried).
  io::Result<usize> read_to_end(Vec<u8>& buf) { return fd_.read_to_end(buf); }
  io::Result<usize> write(Slice<const u8> buf) { return fd_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) { return fd_.write_vectored(bufs); }

  const fd::FileDesc& fd() const { return fd_; }
  fd::FileDesc& fd() { return fd_; }
  fd::FileDesc into_fd() && { return std::move(fd_); }

 private:
  fd::FileDesc fd_;
};

struct Pipes {
  AnonPipe read;
  AnonPipe write;
};

// pipe2(O_CLOEXEC): the read end and the write end, or the OS error.
io::Result<Pipes> anon_pipe();

// Reads both pipes to their end at once, appending to `buf1` and `buf2`: both are
// made non-blocking, then polled (POLLIN, no time limit, EINTR retried); whichever is
// ready is drained until it would block. When one reaches end of file the other is
// made blocking again and read to its end. Bytes read before an error stay in the
// buffers; the first error other than would-block is returned. Both pipes are
// closed on return.
io::Result<Unit> read2(AnonPipe p1, Vec<u8>& buf1, AnonPipe p2, Vec<u8>& buf2);

}  // namespace zorv::sys::unix_::pipe
