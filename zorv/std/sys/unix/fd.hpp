// `FileDesc`: an owned file descriptor, the base of every descriptor-backed stream.
//
//   sys::unix_::fd::FileDesc fd(::open(path, O_RDONLY | O_CLOEXEC));  // owns it now
//   io::Result<usize> n = fd.read(buf);          // one read(2), no retry on EINTR
//   io::Result<FileDesc> copy = fd.duplicate();  // close-on-exec, lowest free number
//
// The destructor closes the descriptor and ignores the result; `into_raw()` gives it
// up without closing. Each operation is one system call: a single read/write/pread/
// pwrite transfers at most 9223372036854775807 bytes (longer requests are clamped)
// and a single readv/writev passes at most 1024 slices (longer lists are clamped).
// EINTR is returned as an Interrupted error; the default algorithms of the stream
// interfaces retry it. Debug: FileDesc { fd: 3 }.
#pragma once

#include "zorv/std/io/traits.hpp"

namespace zorv::sys::unix_::fd {

class ZORV_API FileDesc final : public io::Read, public io::Write {
 public:
  // Takes ownership of `fd`; panics with "assertion failed: `(left != right)`" when
  // `fd` is -1.
  explicit FileDesc(int fd, panic::Location loc = panic::Location::caller());
  FileDesc(FileDesc&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileDesc& operator=(FileDesc&& o) noexcept;
  FileDesc(const FileDesc&) = delete;
  FileDesc& operator=(const FileDesc&) = delete;
  ~FileDesc() override;

  int raw() const { return fd_; }
  // Gives up the descriptor without closing it.
  int into_raw() && {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  io::Result<usize> read(Slice<u8> buf) override;
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  // The destination is never read: no zero-filling before `read`.
  io::Initializer initializer() const override { return io::Initializer::nop(); }
  // pread64(2) at `offset`; the position of the descriptor is unchanged.
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const;

  io::Result<usize> write(Slice<const u8> buf) override;
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  // Nothing is buffered at this level.
  io::Result<Unit> flush() override { return Ok(); }
  // pwrite64(2) at `offset`.
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const;
  using io::Write::write_all;

  // Whether FD_CLOEXEC is set (fcntl F_GETFD).
  io::Result<bool> get_cloexec() const;
  // Sets FD_CLOEXEC, keeping the other descriptor flags; no second fcntl(2) when it
  // is already set.
  io::Result<Unit> set_cloexec() const;
  // ioctl(FIONBIO) with 1 or 0.
  io::Result<Unit> set_nonblocking(bool nonblocking) const;
  // A close-on-exec copy with the lowest free number (fcntl F_DUPFD_CLOEXEC, 0).
  io::Result<FileDesc> duplicate() const;

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("FileDesc").field("fd", fd_).finish(); }

 private:
  int fd_;
};

// The largest count one read or write call is given.
inline constexpr usize READ_LIMIT = 9223372036854775807ull;
// The most slices one readv or writev call is given.
inline constexpr usize MAX_IOV = 1024;

}  // namespace zorv::sys::unix_::fd
