#include "zorv/std/sys/unix/init.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>

#include "zorv/core/panicking.hpp"

namespace zorv::sys::unix_ {

namespace {
void sanitize_standard_fds() {
  pollfd pfds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  while (::poll(pfds, 3, 0) == -1) {
    if (errno == EINTR) continue;
    abort_internal();
  }
  for (const pollfd& p : pfds) {
    if ((p.revents & POLLNVAL) == 0) continue;
    // The kernel hands out the lowest free number, which is this closed descriptor.
    // Standard descriptors stay open across exec, so no close-on-exec here.
    if (::open("/dev/null", O_RDWR, 0) == -1) abort_internal();
  }
}
}  // namespace

void init() {
  sanitize_standard_fds();
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
    panicking::panic("assertion failed: signal(libc::SIGPIPE, libc::SIG_IGN) != libc::SIG_ERR",
                     panic::Location::caller());
}

void abort_internal() { std::abort(); }

}  // namespace zorv::sys::unix_
