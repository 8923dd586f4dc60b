#include "zorv/core/num/flt2dec/decoder.hpp"

#include <bit>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"

namespace zorv::flt2dec::decoder {

namespace {

// Decoding from the raw fields of a format with `FRAC_BITS` stored fraction bits
// and `EXP_BITS` exponent bits.
template <unsigned FRAC_BITS, unsigned EXP_BITS>
DecodeResult decode_bits(u64 bits) {
  constexpr u64 FRAC_MASK = (u64(1) << FRAC_BITS) - 1;
  constexpr u64 EXP_MASK = (u64(1) << EXP_BITS) - 1;
  constexpr i32 BIAS = (1 << (EXP_BITS - 1)) - 1;
  // The exponent of the integer mantissa: value = m * 2^(E - BIAS - FRAC_BITS).
  constexpr i32 EXP_OFFSET = BIAS + i32(FRAC_BITS);
  constexpr u64 MIN_NORMAL_MANT = u64(1) << FRAC_BITS;

  bool negative = (bits >> (FRAC_BITS + EXP_BITS)) & 1;
  u64 biased = (bits >> FRAC_BITS) & EXP_MASK;
  u64 frac = bits & FRAC_MASK;

  if (biased == EXP_MASK) return {negative, frac != 0 ? FullDecoded::Nan() : FullDecoded::Infinite()};
  if (biased == 0) {
    if (frac == 0) return {negative, FullDecoded::Zero()};
    // Subnormal: m = F << 1 at the exponent of the smallest normal, minus one for
    // the shift; the neighbours are two units of m away, so the half-gaps are one.
    // Ties between subnormals go to the even stored fraction F (m itself is always
    // even and says nothing).
    u64 m = frac << 1;
    i16 e = i16(1 - EXP_OFFSET - 1);
    return {negative, FullDecoded::Finite(Decoded{m, 1, 1, e, (frac & 1) == 0})};
  }
  u64 m = frac | MIN_NORMAL_MANT;
  i32 e = i32(biased) - EXP_OFFSET;
  bool even = (m & 1) == 0;
  if (m == MIN_NORMAL_MANT)
    return {negative, FullDecoded::Finite(Decoded{m << 2, 1, 2, i16(e - 2), even})};
  return {negative, FullDecoded::Finite(Decoded{m << 1, 1, 1, i16(e - 1), even})};
}

}  // namespace

DecodeResult decode(double v) { return decode_bits<52, 11>(std::bit_cast<u64>(v)); }
DecodeResult decode(float v) { return decode_bits<23, 8>(std::bit_cast<u32>(v)); }

fmt::Result Decoded::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Decoded")
      .field("mant", mant)
      .field("minus", minus)
      .field("plus", plus)
      .field("exp", exp)
      .field("inclusive", inclusive)
      .finish();
}

fmt::Result FullDecoded::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Nan:
      return f.write_str("Nan");
    case Kind::Infinite:
      return f.write_str("Infinite");
    case Kind::Zero:
      return f.write_str("Zero");
    case Kind::Finite:
      break;
  }
  return f.debug_tuple("Finite").field(decoded_).finish();
}

}  // namespace zorv::flt2dec::decoder
