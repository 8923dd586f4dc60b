// Access to the fields of the two IEEE 754 binary formats the parser produces, and
// rounding of a big integer to an extended float.
//
//     using F = RawFloat<double>;
//     Unpacked u = F::unpack(0.5);          // Unpacked { sig: 2^52, k: -53 }
//     double ten = F::short_fast_pow10(1);  // exact small powers of ten
//
// 64-bit: 1 sign bit, 11 exponent bits (bias 1023), 52 fraction bits.
// 32-bit: 1 sign bit, 8 exponent bits (bias 127), 23 fraction bits.
#pragma once

#include <bit>
#include <type_traits>

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/num/bignum.hpp"
#include "zorv/core/num/diy_float.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::num::dec2flt::rawfp {

// The value sig * 2^k.
struct ZORV_API Unpacked {
  u64 sig;
  i16 k;

  constexpr Unpacked(u64 sig_, i16 k_) : sig(sig_), k(k_) {}
  friend constexpr bool operator==(const Unpacked&, const Unpacked&) = default;
  // "Unpacked { sig: 4503599627370496, k: -53 }".
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The class of a float value.
enum class FpCategory : u8 { Nan, Infinite, Zero, Subnormal, Normal };

// The result of `integer_decode`: the value is sign * mantissa * 2^exponent.
struct IntegerDecoded {
  u64 mantissa;
  i16 exponent;
  i8 sign;
  friend constexpr bool operator==(const IntegerDecoded&, const IntegerDecoded&) = default;
};

namespace internal {
inline constexpr float F32_POW10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline constexpr double F64_POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The operations shared by both formats, from the format's widths.
template <class T, class Bits, int FRACTION_BITS, int EXPONENT_BITS>
struct RawFloatImpl {
  using Float = T;
  using RawBits = Bits;
  // Fraction bits stored; the significand of a normal value has one more.
  static constexpr int EXPLICIT_SIG_BITS = FRACTION_BITS;
  static constexpr int SIG_BITS = FRACTION_BITS + 1;
  static constexpr int EXP_BITS = EXPONENT_BITS;
  static constexpr int MAX_EXP_FIELD = (1 << EXPONENT_BITS) - 1;
  static constexpr int EXP_BIAS = (1 << (EXPONENT_BITS - 1)) - 1;
  // The exponent of the lowest significand bit of a normal value with exponent
  // field `field` is field - EXP_OFFSET; subnormals use field 1 (MIN_SIG_EXP).
  static constexpr int EXP_OFFSET = EXP_BIAS + FRACTION_BITS;
  static constexpr int MIN_SIG_EXP = 1 - EXP_OFFSET;
  static constexpr Bits FRACTION_MASK = (Bits(1) << FRACTION_BITS) - 1;
  static constexpr Bits EXP_MASK = Bits(MAX_EXP_FIELD) << FRACTION_BITS;
  static constexpr Bits SIGN_MASK = Bits(1) << (FRACTION_BITS + EXPONENT_BITS);
  static constexpr Bits INFINITY_BITS = EXP_MASK;
  // The quiet NaN with no payload.
  static constexpr Bits NAN_BITS = EXP_MASK | (Bits(1) << (FRACTION_BITS - 1));

  static constexpr Bits to_bits(T v) { return std::bit_cast<Bits>(v); }
  static constexpr T from_bits(Bits b) { return std::bit_cast<T>(b); }

  // Zero when the magnitude bits are zero; subnormal when the exponent field is 0;
  // infinite or NaN when it is all ones (by the fraction); normal otherwise.
  static constexpr FpCategory classify(T v) {
    const Bits b = to_bits(v);
    const Bits exp = b & EXP_MASK, frac = b & FRACTION_MASK;
    if ((b & ~SIGN_MASK) == 0) return FpCategory::Zero;
    if (exp == 0) return FpCategory::Subnormal;
    if (exp == EXP_MASK) return frac == 0 ? FpCategory::Infinite : FpCategory::Nan;
    return FpCategory::Normal;
  }

  // (mantissa, exponent, sign) with v = sign * mantissa * 2^exponent: for exponent
  // field 0 the fraction shifted left by one with exponent -EXP_OFFSET (-1075 or
  // -150), otherwise the fraction with the hidden bit and exponent field -
  // EXP_OFFSET. Infinities and NaNs decode their fields the same way.
  static constexpr IntegerDecoded integer_decode(T v) {
    const Bits b = to_bits(v);
    const i8 sign = (b & SIGN_MASK) ? i8(-1) : i8(1);
    const int field = int((b & EXP_MASK) >> FRACTION_BITS);
    const Bits frac = b & FRACTION_MASK;
    if (field == 0) return {u64(frac) << 1, i16(-EXP_OFFSET), sign};
    return {u64(frac | (Bits(1) << FRACTION_BITS)), i16(field - EXP_OFFSET), sign};
  }

  // `integer_decode` without the sign.
  static constexpr Unpacked unpack(T v) {
    const IntegerDecoded d = integer_decode(v);
    return Unpacked(d.mantissa, d.exponent);
  }

  // The float nearest to x (ties to even), by the processor's conversion.
  static constexpr T from_int(u64 x) { return T(x); }
};
}  // namespace internal

// The format interface, for `float` and `double`.
template <class T>
struct RawFloat;

template <>
struct RawFloat<double> : internal::RawFloatImpl<double, u64, 52, 11> {
  // The exactly representable powers of ten 10^0 ... 10^22.
  static constexpr usize MAX_FAST_POW10 = 22;
  // 10^i; i above 22 panics with the out-of-bounds index message.
  static constexpr double short_fast_pow10(usize i) { return Slice<const double>(internal::F64_POW10)[i]; }
};

template <>
struct RawFloat<float> : internal::RawFloatImpl<float, u32, 23, 8> {
  static constexpr usize MAX_FAST_POW10 = 10;
  // 10^i; i above 10 panics with the out-of-bounds index message.
  static constexpr float short_fast_pow10(usize i) { return Slice<const float>(internal::F32_POW10)[i]; }
};

// The nearest `Fp` to f, normalized, ties to the even mantissa: the top 64 bits,
// rounded by the bits below them. Panics with "big_to_fp: unexpectedly, input is
// zero" for zero.
ZORV_API diy_float::Fp big_to_fp(const bignum::Big32x40& f);

}  // namespace zorv::num::dec2flt::rawfp

namespace zorv::fmt {
template <>
struct Debug<::zorv::num::dec2flt::rawfp::FpCategory> {
  ZORV_API static Result fmt(::zorv::num::dec2flt::rawfp::FpCategory c, Formatter& f);
};
}  // namespace zorv::fmt
