// Formatting of the built-in integer types (Display, Debug, the radix and exponent
// forms) and the digit helpers of `fmt::num`.
//
// Declared in zorv/core/fmt/internal/num.hpp, which documents them. Like every header
// of zorv/core/fmt/ that names the formatting interfaces, this one brings the whole
// formatting vocabulary (zorv/core/fmt/internal/vocabulary.hpp), so the interfaces
// of the built-in types never depend on which header came first.
#pragma once

#include "zorv/core/fmt/internal/vocabulary.hpp"
