// Run-time detection of x86-64 instruction-set extensions.
//
//   if (ZORV_IS_X86_FEATURE_DETECTED("avx2")) { ... take the AVX2 path ... }
//   if (zorv::std_detect::detect::check_for(Feature::avx2)) { ... }
//
//   for (Feature f : zorv::std_detect::detect::features())
//     zorv::println("{}: {}", Feature::to_str(f), check_for(f));
//
// The first test in the process runs the detection (CPUID and XGETBV, a few hundred
// cycles) and caches the result; every later test is one relaxed atomic load and a
// bit test, compiled into the caller. A feature counts as present only when the
// processor has it and, for the AVX and AVX-512 families, the operating system saves
// the registers it uses. Names in the macro are checked at compile time.
#pragma once

#include "zorv/std/std_detect/arch.hpp"
#include "zorv/std/std_detect/cache.hpp"
#include "zorv/std/std_detect/os.hpp"

namespace zorv::std_detect::detect {

using arch::Feature;

// Whether the running processor and operating system support `feature`.
inline bool check_for(Feature feature) { return cache::test(feature.index()); }

// The features in index order (0 to 48), for listing each with its state.
class FeatureRange {
 public:
  class Iter {
   public:
    constexpr explicit Iter(u8 i) : i_(i) {}
    constexpr Feature operator*() const { return Feature(Feature::Index(i_)); }
    constexpr Iter& operator++() {
      ++i_;
      return *this;
    }
    friend constexpr bool operator==(Iter, Iter) = default;

   private:
    u8 i_;
  };
  constexpr Iter begin() const { return Iter(0); }
  constexpr Iter end() const { return Iter(Feature::COUNT); }
  constexpr usize len() const { return Feature::COUNT; }
};
constexpr FeatureRange features() { return {}; }

}  // namespace zorv::std_detect::detect

namespace zorv {
// Whether the running processor and operating system support `feature`.
inline bool is_x86_feature_detected(std_detect::detect::Feature feature) {
  return std_detect::detect::check_for(feature);
}
}  // namespace zorv

// Whether the running processor and operating system support the feature with this
// name, such as "sse4.1" or "avx2"; an unknown name is a compile error.
#define ZORV_IS_X86_FEATURE_DETECTED(name) \
  (::zorv::std_detect::detect::check_for(::zorv::std_detect::detect::arch::Feature::named(name)))
