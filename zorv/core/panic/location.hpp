// `panic::Location`: the file, line and column of a panic site.
//
// `Location::caller()` used as a default argument gives the position of the call.
// The file is the path the compiler was given, without its extension (the library's
// own sites are built with paths below the repository root, e.g. "zorv/alloc/raw_vec").
#pragma once

#include <source_location>

#include "zorv/core/str/str.hpp"

namespace zorv::panic {

class Location {
 public:
  static constexpr Location caller(std::source_location l = std::source_location::current()) {
    return from(l);
  }
  static constexpr Location from(const std::source_location& l) {
    return Location(strip_extension(l.file_name()), l.line(), l.column());
  }
  static constexpr Location internal_constructor(Str file, u32 line, u32 col) {
    return Location(file, line, col);
  }

  constexpr Str file() const { return file_; }
  constexpr u32 line() const { return line_; }
  constexpr u32 column() const { return col_; }

  friend constexpr bool operator==(const Location&, const Location&) = default;

 private:
  constexpr Location(Str file, u32 line, u32 col) : file_(file), line_(line), col_(col) {}

  static constexpr Str strip_extension(const char* path) {
    Str s(path);
    usize cut = s.len();
    for (usize i = s.len(); i > 0; --i) {
      char c = path[i - 1];
      if (c == '/') break;
      if (c == '.') {
        cut = i - 1;
        break;
      }
    }
    return Str(path, cut == 0 ? s.len() : cut);
  }

  Str file_;
  u32 line_;
  u32 col_;
};

}  // namespace zorv::panic
