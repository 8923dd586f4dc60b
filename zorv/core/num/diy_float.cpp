#include "zorv/core/num/diy_float.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic.hpp"

namespace zorv::num::diy_float {

Fp Fp::mul(const Fp& other) const {
  constexpr u64 MASK = 0xFFFFFFFF;
  u64 a = f >> 32, b = f & MASK;
  u64 c = other.f >> 32, d = other.f & MASK;
  u64 ac = a * c, bc = b * c, ad = a * d, bd = b * d;
  // The middle column plus half a unit of the kept part, so that the discarded
  // half rounds up from one half.
  u64 tmp = (bd >> 32) + (ad & MASK) + (bc & MASK) + (u64(1) << 31);
  u64 hi = ac + (ad >> 32) + (bc >> 32) + (tmp >> 32);
  i32 sum = i32(e) + i32(other.e) + 64;
  if (sum < INT16_MIN || sum > INT16_MAX) [[unlikely]]
    panicking::panic("attempt to add with overflow", panic::Location::caller());
  return Fp{hi, i16(sum)};
}

Fp Fp::normalize() const {
  u64 m = f;
  i32 x = e;
  if ((m >> 32) == 0) {
    m <<= 32;
    x -= 32;
  }
  if ((m >> 48) == 0) {
    m <<= 16;
    x -= 16;
  }
  if ((m >> 56) == 0) {
    m <<= 8;
    x -= 8;
  }
  if ((m >> 60) == 0) {
    m <<= 4;
    x -= 4;
  }
  if ((m >> 62) == 0) {
    m <<= 2;
    x -= 2;
  }
  if ((m >> 63) == 0) {
    m <<= 1;
    x -= 1;
  }
  if (x < INT16_MIN) [[unlikely]]
    panicking::panic("attempt to subtract with overflow", panic::Location::caller());
  return Fp{m, i16(x)};
}

Fp Fp::normalize_to(i16 target) const {
  i32 edelta = i32(e) - i32(target);
  ZORV_ASSERT(edelta >= 0);
  // A shift of 64 or more keeps nothing of a nonzero mantissa: the round trip
  // yields 0, which the check below reports.
  u64 shifted = edelta < 64 ? f << edelta : 0;
  u64 back = edelta < 64 ? shifted >> edelta : 0;
  ZORV_ASSERT_EQ(back, f);
  return Fp{shifted, target};
}

fmt::Result Fp::fmt_debug(fmt::Formatter& fm) const {
  return fm.debug_struct("Fp").field("f", f).field("e", e).finish();
}

}  // namespace zorv::num::diy_float
