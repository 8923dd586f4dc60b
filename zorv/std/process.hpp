// Ending the process, and how main's result becomes the exit status.
#pragma once

#include <type_traits>

#include "zorv/core/result.hpp"
#include "zorv/std/io/print.hpp"

namespace zorv::process {

// Runs the shutdown cleanup (`rt::cleanup` in zorv/std/rt.hpp: the at-exit queue among
// others), then the C library's exit(code), which runs the C exit handlers and the
// shared objects' finalisers. Destructors of objects on any thread's stack do not
// run. The parent sees the low 8 bits of `code`.
[[noreturn]] ZORV_API void exit(i32 code);

// The C library's abort(): SIGABRT, nothing flushed, no cleanup.
[[noreturn]] ZORV_API void abort();

// How a main function's result becomes the exit status: `report(value)` gives the
// status. Provided for `int` (the value itself), `Unit` (0) and `Result<T, E>`
// whose error has a Debug form (0 for Ok; for Err, "Error: {:?}\n" of the error on
// standard error and 1). A main returning void exits with 0. A program may
// specialise it for its own types.
template <class T>
struct Termination;

template <>
struct Termination<int> {
  static i32 report(int status) { return status; }
};
template <>
struct Termination<Unit> {
  static i32 report(Unit) { return 0; }
};
template <class T, class E>
  requires fmt::Implements<fmt::Debug, E>
struct Termination<Result<T, E>> {
  static i32 report(Result<T, E>&& r) {
    if (r.is_ok()) return 0;
    eprintln("Error: {:?}", r.error());
    return 1;
  }
};

}  // namespace zorv::process
