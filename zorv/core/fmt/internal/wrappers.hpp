// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// Debug forms of the library's sum types, written like tuple variants:
//
//   Option<T>:    "Some(" + the value's Debug + ")"  or  "None"
//   Result<T, E>: "Ok(" + the value's Debug + ")"    or  "Err(" + the error's Debug + ")"
//
// The alternate flag ("{:#?}") puts the payload on its own indented line.
#pragma once

#include "zorv/core/fmt/internal/builders.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/result.hpp"

namespace zorv::fmt {

template <class T>
  requires Implements<Debug, T>
struct Debug<Option<T>> {
  static Result fmt(const Option<T>& v, Formatter& f) {
    if (v.is_none()) return f.write_str("None");
    return f.debug_tuple("Some").field(*v).finish();
  }
};

template <class T, class E>
  requires Implements<Debug, T> && Implements<Debug, E>
struct Debug<zorv::Result<T, E>> {
  static Result fmt(const zorv::Result<T, E>& r, Formatter& f) {
    if (r.is_ok()) return f.debug_tuple("Ok").field(r.value()).finish();
    return f.debug_tuple("Err").field(r.error()).finish();
  }
};

}  // namespace zorv::fmt
