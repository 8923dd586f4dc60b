// Case conversion of whole texts into new strings:
//
//   str::to_lowercase("ΑΣ.")  "ας."    (final sigma: a capital sigma that ends a
//                                       word lowercases to ς, elsewhere to σ)
//   str::to_uppercase("straße")  "STRASSE"
//
// Each character maps to one to three characters by the Unicode 13.0.0 case
// mappings (zorv/core/char/methods.hpp); the only context rule is final sigma. The
// new string starts with the input's length as capacity.
#pragma once

#include "zorv/alloc/string.hpp"

namespace zorv::str {

ZORV_API String to_lowercase(Str s);
ZORV_API String to_uppercase(Str s);

}  // namespace zorv::str
