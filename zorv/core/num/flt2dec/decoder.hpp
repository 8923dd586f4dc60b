// `decoder::decode`: splits a 32- or 64-bit IEEE 754 float into its sign and its
// class, and a finite nonzero value into the integer form the digit generators
// take: mant * 2^exp with the half-gaps to its neighbours.
//
//     auto [negative, full] = flt2dec::decoder::decode(0.1);
//     if (full.kind() == FullDecoded::Kind::Finite) use(full.finite());
#pragma once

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

// Decodes v. For a normal value the integer mantissa m (with the hidden bit) and
// exponent e give mant = 2m, minus = plus = 1, exp = e - 1, except at the smallest
// mantissa of a binade, where the gap below is half the gap above: mant = 4m,
// minus = 1, plus = 2, exp = e - 2. Subnormals give mant = 2F (F the stored fraction),
// minus = plus = 1 at the fixed exponent. `inclusive` is true when the stored
// mantissa (m, or F for a subnormal) is even.
ZORV_API DecodeResult decode(double v);
ZORV_API DecodeResult decode(float v);

}  // namespace zorv::flt2dec::decoder
