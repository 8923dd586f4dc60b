// Formatted output onto a Formatter for the text modules' Display and Debug
// implementations (the options of the outer formatter do not apply inside).
// Internal: included by .cpp files only.
#pragma once

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/format_string.hpp"

namespace zorv::str::internal {

template <class... Args>
fmt::Result write_to(fmt::Formatter& f, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return f.write_fmt(store.arguments(fs));
}

// Debug of an optional count: "Some(n)" or "None".
template <class T>
struct DebugOption {
  const Option<T>& v;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (v.is_none()) return f.write_str("None");
    return f.debug_tuple("Some").field(*v).finish();
  }
};

}  // namespace zorv::str::internal
