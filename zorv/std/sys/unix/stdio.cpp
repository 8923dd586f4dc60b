/*
 * Forwards each stream call to a temporary descriptor object and returns its result or error
 * unchanged.
 */
#include "zorv/std/sys/unix/stdio.hpp"

#include <cerrno>

#include "zorv/std/sys/unix/fd.hpp"

namespace zorv::sys::unix_::stdio {

namespace {
// A `FileDesc` view of a standard descriptor that is given back, not closed.
template <class F>
auto with_fd(int n, F f) {
  fd::FileDesc fd(n);
  // The result waits in a local while fd gives its descriptor up; otherwise the destructor of fd
  // would close the standard stream for the whole process.
  auto r = f(fd);
  (void)std::move(fd).into_raw();
  return r;
}
}  // namespace

io::Result<usize> Stdin::read(Slice<u8> buf) {
  return with_fd(0, [&](fd::FileDesc& fd) { return fd.read(buf); });
}
io::Result<usize> Stdin::read_vectored(Slice<io::IoSliceMut> bufs) {
  return with_fd(0, [&](fd::FileDesc& fd) { return fd.read_vectored(bufs); });
}
io::Result<usize> StdWriter::write(Slice<const u8> buf) {
  return with_fd(fd_, [&](fd::FileDesc& fd) { return fd.write(buf); });
}
io::Result<usize> StdWriter::write_vectored(Slice<const io::IoSlice> bufs) {
  return with_fd(fd_, [&](fd::FileDesc& fd) { return fd.write_vectored(bufs); });
}

bool is_ebadf(const io::Error& err) {
  // Errors that carry no OS code count as not EBADF.
  Option<i32> code = err.raw_os_error();
  return code && *code == EBADF;
}

}  // namespace zorv::sys::unix_::stdio
