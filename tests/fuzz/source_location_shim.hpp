// For building the fuzz targets with clang 14 against libstdc++ 12, whose
// <source_location> needs a builtin that this clang lacks: the same interface from
// the builtins clang does have. Force-included (-include) by the fuzz build only.
#pragma once

#include <version>

#if defined(__clang__) && !__has_builtin(__builtin_source_location)
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(), const char* fn = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(), unsigned col = __builtin_COLUMN()) noexcept {
    source_location l;
    l.file_ = file;
    l.fn_ = fn;
    l.line_ = line;
    l.col_ = col;
    return l;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return fn_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return col_; }

 private:
  const char* file_ = "";
  const char* fn_ = "";
  unsigned line_ = 0;
  unsigned col_ = 0;
};
}  // namespace std
#endif
