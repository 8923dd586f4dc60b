// `decoder::decode`: splits a 32- or 64-bit IEEE 754 float into its sign and its
// class, and a finite nonzero value into the integer form the digit generators
// take: mant * 2^exp with the half-gaps to its neighbours.
//
//     auto [negative, full] = flt2dec::decoder::decode(0.1);
//     if (full.kind() == FullDecoded::Kind::Finite) use(full.finite());
#pragma once

#include <bit>

#include "zorv/core/fmt/traits.hpp"

namespace zorv::flt2dec::decoder {

// A finite nonzero value mant * 2^exp with its rounding interval: every number
// strictly between (mant - minus) * 2^exp and (mant + plus) * 2^exp rounds to the
// float, and the two ends do too when `inclusive` (the stored mantissa is even, so
// ties round to it).
struct ZORV_API Decoded {
  u64 mant;
  u64 minus;
  u64 plus;
  i16 exp;
  bool inclusive;

  friend constexpr bool operator==(const Decoded&, const Decoded&) = default;
  // "Decoded { mant: .., minus: .., plus: .., exp: .., inclusive: .. }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The class of a float: not a number, an infinity, a zero, or a finite nonzero
// value with its `Decoded` form.
class ZORV_API FullDecoded {
 public:
  enum class Kind : u8 { Nan, Infinite, Zero, Finite };

  static constexpr FullDecoded Nan() { return FullDecoded(Kind::Nan, {}); }
  static constexpr FullDecoded Infinite() { return FullDecoded(Kind::Infinite, {}); }
  static constexpr FullDecoded Zero() { return FullDecoded(Kind::Zero, {}); }
  static constexpr FullDecoded Finite(const Decoded& d) { return FullDecoded(Kind::Finite, d); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_finite() const { return kind_ == Kind::Finite; }
  // The decoded value; only meaningful when kind() is Finite (all zero otherwise).
  constexpr const Decoded& finite() const { return decoded_; }

  friend constexpr bool operator==(const FullDecoded&, const FullDecoded&) = default;
  // "Nan", "Infinite", "Zero" or "Finite(Decoded { .. })".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr FullDecoded(Kind k, const Decoded& d) : kind_(k), decoded_(d) {}
  Kind kind_;
  Decoded decoded_;
};

struct DecodeResult {
  // The sign bit (also for NaN and the zeros).
  bool negative;
  FullDecoded full;
};

namespace internal {

// Decoding from the raw fields of a format with `FRAC_BITS` stored fraction bits
// and `EXP_BITS` exponent bits.
template <unsigned FRAC_BITS, unsigned EXP_BITS>
constexpr DecodeResult decode_bits(u64 bits) {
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

}  // namespace internal

// Decodes v. For a normal value the integer mantissa m (with the hidden bit) and
// exponent e give mant = 2m, minus = plus = 1, exp = e - 1, except at the smallest
// mantissa of a binade, where the gap below is half the gap above: mant = 4m,
// minus = 1, plus = 2, exp = e - 2. Subnormals give mant = 2F (F the stored fraction),
// minus = plus = 1 at the fixed exponent. `inclusive` is true when the stored
// mantissa (m, or F for a subnormal) is even. Inline: it is a few instructions on
// the path of every float conversion.
inline DecodeResult decode(double v) { return internal::decode_bits<52, 11>(std::bit_cast<u64>(v)); }
inline DecodeResult decode(float v) { return internal::decode_bits<23, 8>(std::bit_cast<u32>(v)); }

}  // namespace zorv::flt2dec::decoder
