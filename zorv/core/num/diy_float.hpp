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

#include <bit>

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/panicking.hpp"

namespace zorv::num::diy_float {

namespace internal {
// The panics of the operations below, kept out of line.
[[noreturn]] ZORV_API void exponent_overflow(bool add, const panic::Location& loc);
[[noreturn]] ZORV_API void lost_bits(u64 back, u64 f, const panic::Location& loc);
[[noreturn]] ZORV_API void negative_edelta(const panic::Location& loc);
}  // namespace internal

struct ZORV_API Fp {
  // The mantissa.
  u64 f;
  // The binary exponent.
  i16 e;

  // The upper 64 bits of the 128-bit product of the mantissas, rounded half up from
  // the discarded half, with exponent self.e + other.e + 64. Panics with "attempt to
  // add with overflow" when the exponent leaves 16 bits.
  constexpr Fp mul(const Fp& other) const {
    const u64 hi = u64((u128(f) * other.f + (u128(1) << 63)) >> 64);
    const i32 sum = i32(e) + i32(other.e) + 64;
    if (sum < INT16_MIN || sum > INT16_MAX) [[unlikely]]
      internal::exponent_overflow(true, panic::Location::caller());
    return Fp{hi, i16(sum)};
  }

  // The same value with the top mantissa bit set (the exponent lowered by the
  // shift). A zero mantissa stays zero and comes back with the exponent lowered by
  // 63. Panics with "attempt to subtract with overflow" when the exponent would leave
  // 16 bits.
  constexpr Fp normalize() const {
    // A zero mantissa counts 63 leading zeros: the shift is 63 as with a one bit.
    const int shift = f == 0 ? 63 : std::countl_zero(f);
    const u64 m = f << shift;
    const i32 x = i32(e) - shift;
    if (x < INT16_MIN) [[unlikely]]
      internal::exponent_overflow(false, panic::Location::caller());
    return Fp{m, i16(x)};
  }

  // The same value with exponent `e` (the mantissa shifted left by self.e - e).
  // Panics with "assertion failed: edelta >= 0" when e > self.e, and with the
  // equality assertion (the mantissa after the round trip of the shift against the
  // mantissa) when the shift would lose bits.
  constexpr Fp normalize_to(i16 target) const {
    const i32 edelta = i32(e) - i32(target);
    if (edelta < 0) [[unlikely]]
      internal::negative_edelta(panic::Location::caller());
    // A shift of 64 or more keeps nothing of a nonzero mantissa: the round trip
    // yields 0, which the check reports.
    const u64 shifted = edelta < 64 ? f << edelta : 0;
    const u64 back = edelta < 64 ? shifted >> edelta : 0;
    if (back != f) [[unlikely]]
      internal::lost_bits(back, f, panic::Location::caller());
    return Fp{shifted, target};
  }

  friend constexpr bool operator==(const Fp&, const Fp&) = default;

  // "Fp { f: 123, e: -4 }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

}  // namespace zorv::num::diy_float

namespace zorv::num {
using diy_float::Fp;
}
