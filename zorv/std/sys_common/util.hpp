// Diagnostics that must neither allocate nor lock: written straight to descriptor 2
// with every failure ignored. `abort` is the fatal runtime error: "fatal runtime
// error: {message}\n" and then the C library's abort().
#pragma once

#include "zorv/core/fmt/format_string.hpp"

namespace zorv::sys_common::util {

ZORV_API void dumb_print(const fmt::Arguments& args);
template <class... Args>
void dumb_print(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  dumb_print(store.arguments(fs));
}

[[noreturn]] ZORV_API void abort(const fmt::Arguments& args);
template <class... Args>
[[noreturn]] void abort(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  abort(store.arguments(fs));
}

// "\nthread '{name}' has overflowed its stack\n" for the current thread.
ZORV_API void report_overflow();

}  // namespace zorv::sys_common::util

namespace zorv::sys::unix_ {
// A text sink onto a file descriptor: each piece is written whole (retrying on
// EINTR and short writes), nothing is buffered. Errors end the formatting.
class ZORV_API FdWriter final : public fmt::Write {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  fmt::Result write_str(Str s) override;

 private:
  int fd_;
};
// A text sink onto a file descriptor that hands each line to the kernel in one
// write, so that lines written by several threads at once (concurrent panic
// reports) never cut one another: up to `CAPACITY` bytes of a line are kept on the
// stack until its '\n' arrives; a longer line goes out in pieces of that size.
// `flush` (also run by the destructor) writes an unfinished last line. Errors end
// the formatting; nothing allocates or locks.
class LineFdWriter final : public fmt::Write {
 public:
  static constexpr usize CAPACITY = 1024;  // within PIPE_BUF: one write is never interleaved
  explicit LineFdWriter(int fd) : fd_(fd) {}
  LineFdWriter(const LineFdWriter&) = delete;
  LineFdWriter& operator=(const LineFdWriter&) = delete;
  ~LineFdWriter() { (void)flush(); }
  fmt::Result write_str(Str s) override;
  fmt::Result flush();

 private:
  int fd_;
  usize len_ = 0;
  char buf_[CAPACITY];
};
// Writes all of `bytes` to `fd`; false on an error other than EINTR.
bool write_all_fd(int fd, const void* bytes, usize len);
}  // namespace zorv::sys::unix_
