// The formatting interfaces and how a type takes part in them.
//
// Each interface is a class template with a static `fmt(const T&, Formatter&)`:
// `Display` ("{}"), `Debug` ("{:?}"), `LowerHex` ("{:x}"), `UpperHex` ("{:X}"),
// `Octal` ("{:o}"), `Binary` ("{:b}"), `LowerExp` ("{:e}"), `UpperExp` ("{:E}") and
// `Pointer` ("{:p}"). A program's own type provides Display and Debug either with
// member functions
//
//     zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const;
//     zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const;
//
// or by specialising `zorv::fmt::Display<T>` / `zorv::fmt::Debug<T>`. A Debug form
// usually goes through the builders of zorv/core/fmt/builders.hpp:
//
//     zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
//       return f.debug_struct("Point").field("x", x).field("y", y).finish();
//     }
//
// Display ends in `f.pad(text)` or `zorv::write(f, "...", ...)`. A format string
// naming an interface that an argument's type lacks does not compile.
//
// The interfaces are declared in zorv/core/fmt/internal/interfaces.hpp. This header,
// like every header of zorv/core/fmt/ that names them, brings the whole formatting
// vocabulary (zorv/core/fmt/internal/vocabulary.hpp): the forms of text, characters,
// booleans, pointers, integers, floats, `Option` and `Result` and the debug
// builders. So whichever of these headers a file includes, a built-in type
// implements the same interfaces; a program's own type should likewise declare its
// forms in the header that defines the type.
#pragma once

#include "zorv/core/fmt/internal/vocabulary.hpp"
