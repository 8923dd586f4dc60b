// The structured debug builders, the one way composite values print their Debug
// form:
//
//   f.debug_struct("Foo").field("a", a).field("b", b).finish()   Foo { a: 1, b: 2 }
//   f.debug_tuple("Foo").field(a).field(b).finish()              Foo(1, 2)
//   f.debug_list().entries(v).finish()                           [1, 2]
//   f.debug_set().entry(a).entry(b).finish()                     {1, 2}
//   f.debug_map().entry(k, v).finish()                           {1: 2}
//
// With the alternate flag ("{:#?}") each field or entry goes on its own line,
// indented by four spaces per level and followed by ",". A builder writes as it
// goes, keeps the first error, and turns later calls into no-ops returning it.
//
// Declared in zorv/core/fmt/internal/builders.hpp; like every header of zorv/core/fmt/
// that names the formatting interfaces, this one brings the whole formatting
// vocabulary (zorv/core/fmt/internal/vocabulary.hpp).
#pragma once

#include "zorv/core/fmt/internal/vocabulary.hpp"
