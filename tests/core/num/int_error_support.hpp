// Shared by the integer-parsing tests: a parse result reduced to its error kind.
#pragma once

#include "zorv/core/num/int_error.hpp"
#include "zorv/core/result.hpp"

namespace int_parse_test {

// The kind of the error, or -1 for success.
template <class T>
int kind_of(const zorv::Result<T, zorv::num::ParseIntError>& r) {
  return r.is_ok() ? -1 : int(r.error().kind());
}

}  // namespace int_parse_test
