/*
 * Looks a feature's name up by index in the shared table, giving "unknown" for an index of 49 or
 * more.
 */
#include "zorv/std/std_detect/arch.hpp"

namespace zorv::std_detect::detect::arch {

Str Feature::to_str(Feature feature) {
  if (feature.index_ >= COUNT) return Str("unknown");
  return Str(internal::FEATURE_NAMES[feature.index_]);
}

}  // namespace zorv::std_detect::detect::arch
