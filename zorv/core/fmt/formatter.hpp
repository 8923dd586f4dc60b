// The formatting engine: the text sink interface `Write`, the per-call `Formatter`
// with its flags, fill, alignment, width and precision, and `fmt::write`, which
// renders an `Arguments` record onto a sink. Declared in
// zorv/core/fmt/internal/engine.hpp.
//
// Every Display of the library ends in one of the two padding primitives:
// `Formatter::pad` for text and `Formatter::pad_integral` for numbers.
//
// Like every header of zorv/core/fmt/ that names the formatting interfaces, this one
// brings the whole formatting vocabulary (zorv/core/fmt/internal/vocabulary.hpp), so
// the interfaces of the built-in types never depend on which header came first.
#pragma once

#include "zorv/core/fmt/internal/vocabulary.hpp"
