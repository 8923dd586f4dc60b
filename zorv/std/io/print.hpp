// Formatted output to the standard streams:
//
//   zorv::println("{} + {} = {}", 1, 2, 3);     // standard output, with a newline
//   zorv::print("no newline");
//   zorv::eprintln("warning: {:?}", value);     // standard error
//   zorv::eprint("...");
//
// The format string comes first and is checked at compile time against the
// arguments (zorv/core/fmt/format_string.hpp). Output goes through the standard
// streams (zorv/std/io/stdio.hpp): standard output is line-buffered (a line is
// written when its newline is printed, the rest at exit or on flush), standard error
// is unbuffered; each call holds the stream's lock for its whole text, so calls from
// different threads do not interleave. A thread with an output capture
// (`io::set_output_capture`) appends to it instead.
//
// A closed standard stream counts as success: the text is dropped. Any other write
// error panics with "failed printing to stdout: " or "failed printing to stderr: "
// followed by the error, for example "Broken pipe (os error 32)".
#pragma once

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/format_string.hpp"
#include "zorv/core/fmt/num.hpp"

namespace zorv::io {

// The print entry points: render `args` onto standard output / standard error.
ZORV_API void _print(const fmt::Arguments& args);
ZORV_API void _eprint(const fmt::Arguments& args);

namespace internal {
// `args` followed by a newline, as one record (nothing is copied).
template <class Sink>
void with_newline(const fmt::Arguments& args, Sink sink) {
  static constexpr Str PIECES[] = {"", "\n"};
  const fmt::ArgumentV1 arg[] = {{&args, &fmt::internal::erased<fmt::Display, fmt::Arguments>}};
  sink(fmt::Arguments::new_v1(PIECES, arg));
}
}  // namespace internal

}  // namespace zorv::io

namespace zorv {

template <class... Args>
void print(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  io::_print(store.arguments(fs));
}
template <class... Args>
void println(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  io::_print(store.arguments_with_newline(fs));
}
inline void println() { print("\n"); }

template <class... Args>
void eprint(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  io::_eprint(store.arguments(fs));
}
template <class... Args>
void eprintln(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  io::_eprint(store.arguments_with_newline(fs));
}
inline void eprintln() { eprint("\n"); }

}  // namespace zorv
