/*
 * Performs the operations of an owned descriptor as direct system calls and turns their -1 and
 * errno convention into `io::Result`. Lengths and slice counts are clamped first, so an oversized
 * request becomes a short transfer that the caller has to continue. The value -1 in `fd_` means
 * nothing is owned; moving, assigning and destroying rely on it to close a descriptor once.
 */
#include "zorv/std/sys/unix/fd.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys/unix/cvt.hpp"

namespace zorv::sys::unix_::fd {

namespace {
usize clamp_len(usize len) { return len < READ_LIMIT ? len : READ_LIMIT; }
// Clamping precedes the narrowing, so a huge count cannot become a negative int: 5000 slices pass
// as 1024.
int clamp_iov(usize n) { return int(n < MAX_IOV ? n : MAX_IOV); }
}  // namespace

FileDesc::FileDesc(int fd, panic::Location loc) : fd_(fd) {
  if (fd == -1) [[unlikely]] {
    const int minus_one = -1;
    panicking::assert_failed_typed(false, fd, minus_one, panicking::assert_message(), loc);
  }
}

FileDesc& FileDesc::operator=(FileDesc&& o) noexcept {
  // Without this test, self-assignment would close the descriptor and leave -1 behind.
  if (this != &o) {
    if (fd_ != -1) (void)::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

FileDesc::~FileDesc() {
  // A moved-from or given-up descriptor holds -1 and owns nothing.
  if (fd_ != -1) (void)::close(fd_);
}

io::Result<usize> FileDesc::read(Slice<u8> buf) { return cvt_len(::read(fd_, buf.data(), clamp_len(buf.len()))); }

io::Result<usize> FileDesc::read_vectored(Slice<io::IoSliceMut> bufs) {
  // The cast requires `IoSliceMut` to have exactly the layout of `iovec`.
  return cvt_len(::readv(fd_, reinterpret_cast<const struct iovec*>(bufs.data()), clamp_iov(bufs.len())));
}

io::Result<usize> FileDesc::read_at(Slice<u8> buf, u64 offset) const {
  return cvt_len(::pread64(fd_, buf.data(), clamp_len(buf.len()), off64_t(offset)));
}

io::Result<usize> FileDesc::write(Slice<const u8> buf) { return cvt_len(::write(fd_, buf.data(), clamp_len(buf.len()))); }

io::Result<usize> FileDesc::write_vectored(Slice<const io::IoSlice> bufs) {
  return cvt_len(::writev(fd_, reinterpret_cast<const struct iovec*>(bufs.data()), clamp_iov(bufs.len())));
}

io::Result<usize> FileDesc::write_at(Slice<const u8> buf, u64 offset) const {
  return cvt_len(::pwrite64(fd_, buf.data(), clamp_len(buf.len()), off64_t(offset)));
}

io::Result<bool> FileDesc::get_cloexec() const {
  io::Result<int> flags = cvt(::fcntl(fd_, F_GETFD));
  if (flags.is_err()) return Err(std::move(flags.error()));
  return Ok((flags.value() & FD_CLOEXEC) != 0);
}

io::Result<Unit> FileDesc::set_cloexec() const {
  io::Result<int> flags = cvt(::fcntl(fd_, F_GETFD));
  if (flags.is_err()) return Err(std::move(flags.error()));
  const int prev = flags.value();
  if ((prev & FD_CLOEXEC) == 0) ZORV_TRY(cvt(::fcntl(fd_, F_SETFD, prev | FD_CLOEXEC)));
  return Ok();
}

io::Result<Unit> FileDesc::set_nonblocking(bool nonblocking) const {
  int v = nonblocking ? 1 : 0;
  // The mode belongs to the open file description, so duplicates of this descriptor change with
  // it.
  ZORV_TRY(cvt(::ioctl(fd_, FIONBIO, &v)));
  return Ok();
}

io::Result<FileDesc> FileDesc::duplicate() const {
  io::Result<int> fd = cvt(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (fd.is_err()) return Err(std::move(fd.error()));
  // The error case has returned already, so the constructor's check for -1 cannot fire here.
  return Ok(FileDesc(fd.value()));
}

}  // namespace zorv::sys::unix_::fd
