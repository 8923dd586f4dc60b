// Formatting into new strings:
//
//   zorv::String s = zorv::format("{} + {} = {}", 1, 2, 3);
//   zorv::String t = zorv::to_string(value);       // its Display form
//   zorv::write(sink, "x = {}", x);               // onto a fmt::Write, a String or a Formatter
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/core/fmt/format_string.hpp"

namespace zorv {

namespace fmt {
// Renders `args` into a new string sized from the literal pieces; panics with "a
// formatting trait implementation returned an error: Error" if a formatting
// operation fails.
ZORV_API String format(const Arguments& args);
// The Display form of a value as a string; panics with "a Display implementation
// returned an error unexpectedly: Error" if it fails.
ZORV_API String to_string_erased(const void* value, FmtFn display);
namespace internal {
// `format` with the starting capacity given (the front door computes it at compile
// time from the format string).
ZORV_API String format_with_capacity(const Arguments& args, usize capacity);
// Renders `args` at the end of `s` (`zorv::write` onto a string).
ZORV_API Result write_string(String& s, const Arguments& args);
}  // namespace internal
}  // namespace fmt

template <class... Args>
[[gnu::always_inline]] inline String format(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return fmt::internal::format_with_capacity(store.arguments(fs), fs.capacity_);
}

template <class T>
  requires fmt::Implements<fmt::Display, T>
String to_string(const T& value) {
  return fmt::to_string_erased(&value, &fmt::internal::erased<fmt::Display, T>);
}

template <class W, class... Args>
  requires std::is_base_of_v<fmt::Write, W>
[[gnu::always_inline]] inline fmt::Result write(W& sink, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return sink.write_fmt(store.arguments(fs));
}
template <class... Args>
[[gnu::always_inline]] inline fmt::Result write(fmt::Formatter& f, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return f.write_fmt(store.arguments(fs));
}
template <class... Args>
[[gnu::always_inline]] inline fmt::Result write(String& s, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return fmt::internal::write_string(s, store.arguments(fs));
}

// The same with a newline appended.
template <class W, class... Args>
auto writeln(W& sink, fmt::FormatStr<Args...> fs, const Args&... args) {
  auto r = write(sink, fs, args...);
  if (r.is_err()) return r;
  return write(sink, "\n");
}

}  // namespace zorv
