// The C convention of a -1 result and errno, turned into `io::Result`:
//
//   io::Result<int> fd = cvt(::open(path, O_RDONLY));               // -1: errno's error
//   io::Result<isize> n = cvt_r([&] { return ::read(fd, buf, len); });  // retried on EINTR
//   io::Result<Unit> r = cvt_nz(pthread_attr_init(&attr));          // non-zero: that number
#pragma once

#include <concepts>

#include "zorv/std/io/error.hpp"

namespace zorv::sys::unix_ {

// A result type of the C library that signals failure with -1.
template <class T>
concept CResult = std::same_as<T, int> || std::same_as<T, long> || std::same_as<T, long long>;

// -1 becomes the error of the calling thread's errno; anything else is the value.
template <CResult T>
inline io::Result<T> cvt(T result) {
  if (result == -1) return Err(io::Error::last_os_error());
  return Ok(result);
}

// For the read/write family (-1 or a byte count): the count as an unsigned size.
template <CResult T>
inline io::Result<usize> cvt_len(T result) {
  return cvt(result).map([](T n) { return usize(n); });
}

// Calls `call` until it returns something other than a failure of kind Interrupted
// (no limit, no delay) and returns that outcome as `cvt` does.
template <class F>
  requires CResult<std::invoke_result_t<F&>>
inline io::Result<std::invoke_result_t<F&>> cvt_r(F&& call) {
  for (;;) {
    io::Result<std::invoke_result_t<F&>> r = cvt(call());
    if (r.is_err() && r.error().is_interrupted()) continue;
    return r;
  }
}

// For functions that return an error number (the thread functions): 0 is success,
// anything else is the "Os" error of that number; errno is not consulted.
inline io::Result<Unit> cvt_nz(int code) {
  if (code == 0) return Ok();
  return Err(io::Error::from_raw_os_error(code));
}

}  // namespace zorv::sys::unix_
