// The vector level the core byte searches run at (zorv/core/slice/memchr.hpp), as
// the CPU-feature detection gives it. The library sets it once when it is loaded.
#pragma once

#include "zorv/core/slice/memchr.hpp"

namespace zorv::std_detect::internal {

// AVX-512 when the processor has AVX-512F, BW and VL and the operating system saves
// their registers, else AVX2 on the same condition, else SSE2.
slice::memchr::internal::VectorLevel detected_vector_level();

}  // namespace zorv::std_detect::internal
