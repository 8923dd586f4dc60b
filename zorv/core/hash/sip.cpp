/*
 * Builds the Debug text of the SipHash state and hasher by chaining named fields onto a struct
 * builder, whose final `finish` gives the result.
 */
#include "zorv/core/hash/sip.hpp"

#include "zorv/core/fmt/num.hpp"

namespace zorv::hash::sip {

fmt::Result State::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("State").field("v0", v0).field("v2", v2).field("v1", v1).field("v3", v3).finish();
}

namespace internal {
// Takes plain values, not a `Hasher<S>`, so one definition serves every round count.
fmt::Result debug_hasher(fmt::Formatter& f, u64 k0, u64 k1, usize length, const State& state, u64 tail,
                         usize ntail) {
  return f.debug_struct("Hasher")
      .field("k0", k0)
      .field("k1", k1)
      .field("length", length)
      .field("state", state)
      .field("tail", tail)
      .field("ntail", ntail)
      .finish();
}
}  // namespace internal

}  // namespace zorv::hash::sip
