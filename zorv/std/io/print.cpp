#include "zorv/std/io/print.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/panic.hpp"

namespace zorv::io {

namespace {

// Why a write failed: an OS error number, or 0 when the descriptor accepted no
// bytes at all.
struct WriteFailure {
  int code;
  fmt::Result fmt_display(fmt::Formatter& f) const {
    if (code == 0) return f.write_str("failed to write whole buffer");
    char buf[128];
    const char* detail = ::strerror_r(code, buf, sizeof buf);
    return zorv::write(f, "{} (os error {})", Str(detail), code);
  }
};

// Writes all of `bytes`, retrying on EINTR and after partial writes. A closed
// descriptor takes everything.
Option<WriteFailure> write_all(int fd, const char* bytes, usize len) {
  while (len > 0) {
    ssize_t n = ::write(fd, bytes, len < usize(SSIZE_MAX) ? len : usize(SSIZE_MAX));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return None;
      return Some(WriteFailure{errno});
    }
    if (n == 0) return Some(WriteFailure{0});
    bytes += n;
    len -= usize(n);
  }
  return None;
}

void print_to(int fd, const fmt::Arguments& args, Str label, const panic::Location& loc) {
  Option<WriteFailure> failure;
  // A plain literal is written as it is; anything else is rendered first so that
  // it goes out in one write.
  if (Option<Str> literal = args.as_str()) {
    failure = write_all(fd, literal->data(), literal->len());
  } else {
    String text = fmt::format(args);
    failure = write_all(fd, text.data(), text.len());
  }
  if (failure) panicking::panic_at(loc, "failed printing to {}: {}", label, *failure);
}

}  // namespace

void _print(const fmt::Arguments& args) { print_to(1, args, "stdout", panic::Location::caller()); }
void _eprint(const fmt::Arguments& args) { print_to(2, args, "stderr", panic::Location::caller()); }

}  // namespace zorv::io
