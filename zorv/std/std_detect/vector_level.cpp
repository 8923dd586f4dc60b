// Raises the vector level of the core byte searches to what the processor and the
// operating system support, once, when the library is loaded. Until then (other
// libraries' initialisers) they use SSE2, which every x86-64 processor has.
#include "zorv/std/std_detect/vector_level.hpp"

#include "zorv/std/std_detect/detect.hpp"

namespace zorv::std_detect {

slice::memchr::internal::VectorLevel internal::detected_vector_level() {
  using slice::memchr::internal::VectorLevel;
  using detect::Feature;
  // The AVX-512 kernels use byte compares and masked byte loads (AVX-512BW) on 64- and
  // 32-byte vectors (AVX-512VL), on top of the AVX-512 foundation.
  if (detect::check_for(Feature::avx512f) && detect::check_for(Feature::avx512bw) &&
      detect::check_for(Feature::avx512vl))
    return VectorLevel::Avx512;
  return detect::check_for(Feature::avx2) ? VectorLevel::Avx2 : VectorLevel::Sse2;
}

namespace {
[[gnu::constructor]] void raise_vector_level() {
  slice::memchr::internal::set_vector_level(internal::detected_vector_level());
}
}  // namespace

}  // namespace zorv::std_detect
