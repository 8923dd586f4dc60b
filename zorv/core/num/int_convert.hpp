// Checked conversion between integer types: the value when the target holds it,
// `TryFromIntError` otherwise. Every pair of integer types works, 128-bit included.
//
//     zorv::num::try_from<u8>(200)     // Ok(200)
//     zorv::num::try_from<u8>(300)     // Err(TryFromIntError(()))
//     zorv::num::try_from<u32>(-1)     // Err: unsigned targets hold no negative value
#pragma once

#include "zorv/core/num/int_error.hpp"
#include "zorv/core/num/int_parse.hpp"
#include "zorv/core/result.hpp"

namespace zorv::num {

// Whether v lies within To's range; compile-time where the widths say it always does.
template <fmt::num::Integer To, fmt::num::Integer From>
constexpr bool fits(From v) {
  if constexpr (fmt::num::IS_SIGNED<From>) {
    if (v < 0) {
      if constexpr (!fmt::num::IS_SIGNED<To>) return false;
      else return i128(v) >= i128(MIN_VALUE<To>);
    }
  }
  // v >= 0 here: compare magnitudes.
  return u128(v) <= u128(MAX_VALUE<To>);
}

// v as To, or `TryFromIntError` when To cannot hold it.
template <fmt::num::Integer To, fmt::num::Integer From>
constexpr Result<To, TryFromIntError> try_from(From v) {
  if (!fits<To>(v)) return Err(TryFromIntError());
  return Ok(To(v));
}

}  // namespace zorv::num
