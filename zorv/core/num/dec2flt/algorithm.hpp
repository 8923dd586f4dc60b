// Numeric steps of the conversion: the table of 64-bit powers of ten and the set-up
// of the exact ratio between a decimal and a binary scale.
#pragma once

#include "zorv/core/num/bignum.hpp"
#include "zorv/core/num/diy_float.hpp"

namespace zorv::num::dec2flt::algorithm {

// 10^e as the normalized `Fp` nearest to it (f * 2^x, 2^63 <= f < 2^64), for
// -305 <= e <= 305. Panics with "assertion failed: e >= table::MIN_E" below the
// range and with the out-of-bounds index of the 611-entry table above it.
ZORV_API diy_float::Fp power_of_ten(i16 e);

// Scales x and y so that the new x / y equals x * 10^e / (y * 2^k), multiplying each
// by powers of five and two and cancelling the common powers of two, so both stay
// as small as they can. The caller bounds the sizes (the products must fit 1280
// bits).
void make_ratio(bignum::Big32x40& x, bignum::Big32x40& y, i16 e, i16 k);

}  // namespace zorv::num::dec2flt::algorithm
