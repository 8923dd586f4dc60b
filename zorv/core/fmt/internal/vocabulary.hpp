// The whole formatting vocabulary: the engine, the interfaces, the forms of every
// built-in type (text, characters, booleans, pointers, integers, floats, `Option`,
// `Result`) and the debug builders.
//
// Every public header of zorv/core/fmt/ that names the interfaces includes this
// file, so whichever of them a file includes, it sees the same interfaces for the
// built-in types. (A type whose interfaces differed between two files would break
// the one-definition rule: a format string or an `Implements` check would be
// compiled one way here and another way there.) A form for a further built-in type
// belongs in one of the files below, never in a header a user includes on its own.
#pragma once

#include "zorv/core/fmt/internal/engine.hpp"
#include "zorv/core/fmt/internal/interfaces.hpp"
#include "zorv/core/fmt/internal/builders.hpp"
#include "zorv/core/fmt/internal/num.hpp"
#include "zorv/core/fmt/internal/float.hpp"
#include "zorv/core/fmt/internal/wrappers.hpp"
