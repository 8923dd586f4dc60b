// Formatting of `double` and `float`: Display ("{}"), Debug ("{:?}"), LowerExp
// ("{:e}") and UpperExp ("{:E}").
//
// Declared in zorv/core/fmt/internal/float.hpp, which documents them. Like every header
// of zorv/core/fmt/ that names the formatting interfaces, this one brings the whole
// formatting vocabulary (zorv/core/fmt/internal/vocabulary.hpp), so the interfaces
// of the built-in types never depend on which header came first.
#pragma once

#include "zorv/core/fmt/internal/vocabulary.hpp"
