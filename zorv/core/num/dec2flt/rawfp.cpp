/*
 * Rounds a big integer to a float with a 64-bit mantissa, and writes the debug text of the raw
 * float types. The rounding takes the top bits and lets the dropped ones decide whether to add
 * one.
 */
#include "zorv/core/num/dec2flt/rawfp.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/num/dec2flt/num.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::num::dec2flt::rawfp {

fmt::Result Unpacked::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Unpacked").field("sig", sig).field("k", k).finish();
}

diy_float::Fp big_to_fp(const bignum::Big32x40& f) {
  const usize end = f.bit_length();
  if (end == 0) panicking::panic("big_to_fp: unexpectedly, input is zero", panic::Location::caller());
  // Up to 64 bits nothing is dropped, so the comparison below gives less and 5 becomes 5 * 2^61
  // with exponent -61.
  const usize start = end > 64 ? end - 64 : 0;
  const u64 leading = num::get_bits(f, start, end);
  // start is below 1280, so it fits the 16-bit exponent.
  const diy_float::Fp truncated = diy_float::Fp{leading, i16(start)}.normalize();
  const auto rest = num::compare_with_half_ulp(f, start);
  // A tie goes to the even mantissa: 2^64 + 1 stays at 2^63 with exponent 1, while 2^64 + 3 goes
  // up to 2^63 + 2.
  if (rest == std::strong_ordering::less || (rest == std::strong_ordering::equal && leading % 2 == 0))
    return truncated;
  // Round up; a carry out of the 64 bits becomes 2^63 one place higher.
  if (leading == ~u64(0)) return diy_float::Fp{u64(1) << 63, i16(start + 1)};
  return diy_float::Fp{leading + 1, i16(start)}.normalize();
}

}  // namespace zorv::num::dec2flt::rawfp

namespace zorv::fmt {
Result Debug<::zorv::num::dec2flt::rawfp::FpCategory>::fmt(::zorv::num::dec2flt::rawfp::FpCategory c, Formatter& f) {
  using C = ::zorv::num::dec2flt::rawfp::FpCategory;
  switch (c) {
    case C::Nan: return f.write_str("Nan");
    case C::Infinite: return f.write_str("Infinite");
    case C::Zero: return f.write_str("Zero");
    case C::Subnormal: return f.write_str("Subnormal");
    case C::Normal: break;
  }
  return f.write_str("Normal");
}
}  // namespace zorv::fmt
