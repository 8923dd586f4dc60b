// Helpers shared by the tests of the error interface and of io::Error: two user
// error types as a program would write them.
#pragma once

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/io/error.hpp"

namespace error_test {

// The names the error tests use unqualified (`using namespace error_test;`).
using zorv::Option;
using zorv::Str;
using zorv::String;
using zorv::error::BoxError;
using zorv::error::DynError;
using zorv::io::Error;
using zorv::io::ErrorKind;
using zorv_test::debug;
using zorv_test::display;

// A user error with a source.
struct Wrapped {
  Error io;
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return f.pad("wrapped failure"); }
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.write_str("Wrapped"); }
  Option<DynError> source() const { return zorv::Some(DynError(io)); }
  Str description() const { return "wrapped"; }
};

// Counts live instances, to see that boxes free what they own exactly once.
struct Counted {
  static inline int live = 0;
  int id;
  explicit Counted(int i) : id(i) { ++live; }
  Counted(Counted&& o) noexcept : id(o.id) { ++live; }
  ~Counted() { --live; }
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return zorv::write(f, "counted {}", id); }
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.debug_tuple("Counted").field(id).finish(); }
};

}  // namespace error_test
