#include "zorv/std/sys/unix/pipe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "zorv/std/sys/unix/cvt.hpp"

namespace zorv::sys::unix_::pipe {

io::Result<Pipes> anon_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Err(io::Error::last_os_error());
  return Ok(Pipes{AnonPipe(fd::FileDesc(fds[0])), AnonPipe(fd::FileDesc(fds[1]))});
}

namespace {
// Reads until the pipe would block (false) or reaches end of file (true).
io::Result<bool> drain(AnonPipe& p, Vec<u8>& buf) {
  io::Result<usize> r = p.read_to_end(buf);
  if (r.is_ok()) return Ok(true);
  if (r.error().kind() == io::ErrorKind::WouldBlock) return Ok(false);
  return Err(std::move(r.error()));
}

// `done` has reached end of file: read the other one to its end, blocking.
io::Result<Unit> finish(AnonPipe& other, Vec<u8>& buf) {
  ZORV_TRY(other.fd().set_nonblocking(false));
  ZORV_TRY(other.read_to_end(buf));
  return Ok();
}
}  // namespace

io::Result<Unit> read2(AnonPipe p1, Vec<u8>& buf1, AnonPipe p2, Vec<u8>& buf2) {
  ZORV_TRY(p1.fd().set_nonblocking(true));
  ZORV_TRY(p2.fd().set_nonblocking(true));
  struct pollfd fds[2] = {{p1.fd().raw(), POLLIN, 0}, {p2.fd().raw(), POLLIN, 0}};
  for (;;) {
    ZORV_TRY(cvt_r([&] { return ::poll(fds, 2, -1); }));
    if (fds[0].revents != 0) {
      io::Result<bool> eof = drain(p1, buf1);
      if (eof.is_err()) return Err(std::move(eof.error()));
      if (eof.value()) return finish(p2, buf2);
    }
    if (fds[1].revents != 0) {
      io::Result<bool> eof = drain(p2, buf2);
      if (eof.is_err()) return Err(std::move(eof.error()));
      if (eof.value()) return finish(p1, buf1);
    }
  }
}

}  // namespace zorv::sys::unix_::pipe
