// The standard descriptors, by mode (first argument):
//   std-fds   prints a line, then exits with a bit mask of the descriptors 0, 1, 2
//             that are not /dev/null
//   epipe     standard output is a pipe without reader: a raw write reports the
//             error, then println panics
//   ebadf     closes descriptor 1 itself, then prints
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "zorv/prelude.hpp"

namespace {
bool is_dev_null(int fd) {
  struct stat st, null_st;
  if (fstat(fd, &st) != 0 || stat("/dev/null", &null_st) != 0) return false;
  return S_ISCHR(st.st_mode) && st.st_rdev == null_st.st_rdev;
}
}  // namespace

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  std::string mode(args.next().unwrap().as_str());
  if (mode == "std-fds") {
    zorv::println("to standard output");
    int mask = 0;
    for (int fd = 0; fd < 3; ++fd)
      if (!is_dev_null(fd)) mask |= 1 << fd;
    return mask;
  }
  if (mode == "epipe") {
    ssize_t n = write(1, "x", 1);
    zorv::eprintln("raw write: {} {}", n, errno == EPIPE ? "EPIPE" : std::strerror(errno));
    zorv::println("through println");
    zorv::eprintln("not reached");
    return 0;
  }
  if (mode == "ebadf") {
    close(1);
    zorv::println("dropped {}", 1);
    zorv::print("dropped");
    zorv::eprintln("still here");
    return 0;
  }
  return 100;
}
ZORV_MAIN(run)
