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
// Writes all of `bytes` to `fd`; false on an error other than EINTR.
bool write_all_fd(int fd, const void* bytes, usize len);
}  // namespace zorv::sys::unix_
