// `Fp`: an extended-precision binary float f * 2^e with a 64-bit mantissa and a
// 16-bit exponent, without rounding modes or special values. It carries the fast
// paths of float-to-decimal conversion and of float parsing.
//
//     Fp v = Fp{mant, exp}.normalize();   // top mantissa bit set
//     Fp w = v.mul(cached);               // the rounded upper half of the product
//
// Results that do not fit (an exponent outside 16 bits, a mantissa that would lose
// bits) panic rather than wrap.
#pragma once

#include "zorv/core/fmt/traits.hpp"

namespace zorv::num::diy_float {

struct ZORV_API Fp {
  // The mantissa.
  u64 f;
  // The binary exponent.
  i16 e;

  // The upper 64 bits of the 128-bit product of the mantissas, rounded half up from
  // the discarded half, with exponent self.e + other.e + 64. Four 32x32-bit
  // products, no 128-bit arithmetic. Panics with "attempt to add with overflow" when
  // the exponent leaves 16 bits.
  Fp mul(const Fp& other) const;
  // The same value with the top mantissa bit set (the exponent lowered by the
  // shift). A zero mantissa stays zero and comes back with the exponent lowered by
  // 63. Panics with "attempt to subtract with overflow" when the exponent would leave
  // 16 bits.
  Fp normalize() const;
  // The same value with exponent `e` (the mantissa shifted left by self.e - e).
  // Panics with "assertion failed: edelta >= 0" when e > self.e, and with the
  // equality assertion (the mantissa after the round trip of the shift against the
  // mantissa) when the shift would lose bits.
  Fp normalize_to(i16 e) const;

  friend constexpr bool operator==(const Fp&, const Fp&) = default;

  // "Fp { f: 123, e: -4 }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

}  // namespace zorv::num::diy_float

namespace zorv::num {
using diy_float::Fp;
}
