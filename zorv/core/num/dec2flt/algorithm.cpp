#include "zorv/core/num/dec2flt/algorithm.hpp"

#include "zorv/core/num/dec2flt/table.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::num::dec2flt::algorithm {

diy_float::Fp power_of_ten(i16 e) {
  ZORV_ASSERT(e >= table::MIN_E);
  const usize i = usize(e - table::MIN_E);
  const u64 sig = Slice<const u64>(table::POW10_SIG)[i];
  return diy_float::Fp{sig, table::POW10_EXP[i]};
}

void make_ratio(bignum::Big32x40& x, bignum::Big32x40& y, i16 e, i16 k) {
  const usize a = usize(e < 0 ? -i32(e) : i32(e));
  const usize b = usize(k < 0 ? -i32(k) : i32(k));
  if (e >= 0) {
    if (k >= 0) {
      // x * 10^a / (y * 2^b) = x * 5^a * 2^(a - c) / (y * 2^(b - c)).
      const usize c = a < b ? a : b;
      x.mul_pow5(a).mul_pow2(a - c);
      y.mul_pow2(b - c);
    } else {
      // x * 10^a * 2^b / y.
      x.mul_pow5(a).mul_pow2(a + b);
    }
  } else {
    if (k >= 0) {
      // x / (y * 10^a * 2^b).
      y.mul_pow5(a).mul_pow2(a + b);
    } else {
      // x * 2^b / (y * 10^a) = x * 2^(b - c) / (y * 5^a * 2^(a - c)).
      const usize c = a < b ? a : b;
      x.mul_pow2(b - c);
      y.mul_pow5(a).mul_pow2(a - c);
    }
  }
}

}  // namespace zorv::num::dec2flt::algorithm
