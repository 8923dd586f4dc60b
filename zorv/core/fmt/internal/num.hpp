// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// Formatting of the built-in integer types: Display and Debug (decimal, or
// hexadecimal with the debug-hex flags), Binary, Octal, LowerHex and UpperHex (the
// bit pattern as unsigned, never a sign; the alternate flag adds "0b"/"0o"/"0x"),
// and LowerExp/UpperExp (scientific notation such as 1.234e3). Digits are made in
// stack buffers; sign, prefix and padding are the formatter's. Nothing allocates.
#pragma once

#include <concepts>
#include <type_traits>

#include "zorv/core/fmt/internal/interfaces.hpp"

namespace zorv::fmt {

namespace num {
// Decimal: the magnitude `n`, with '-' when !is_nonnegative.
ZORV_API Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f);
ZORV_API Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f);
// Positional radix of the bit pattern `x` (already reinterpreted as unsigned).
enum class Radix : u8 { Binary, Octal, LowerHex, UpperHex };
ZORV_API Result fmt_int_u64(u64 x, Radix radix, Formatter& f);
ZORV_API Result fmt_int_u128(u128 x, Radix radix, Formatter& f);
// Exponent forms of the magnitude `n`.
ZORV_API Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f);
ZORV_API Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f);

// Writes the decimal digits of n so that they end just before `end`; returns where
// they start. It fills the 20 bytes before `end` (zeros in front of the digits).
ZORV_API char* write_u64(u64 n, char* end);

// The two-digit decimal strings "00" to "99" laid end to end.
ZORV_API extern const char DEC_DIGITS_LUT[200];

// The integer types: the standard ones (not bool and not the character types) and
// the two 128-bit ones, which the standard traits leave out in strict C++ modes.
template <class T>
concept Int128 = std::is_same_v<T, u128> || std::is_same_v<T, i128>;
template <class T>
concept Integer = Int128<T> || (std::is_integral_v<T> && !std::is_same_v<T, bool> && !internal::CharLike<T> &&
                                !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char16_t>);

namespace internal {
template <class T>
struct UnsignedOf {
  using type = std::make_unsigned_t<T>;
};
template <>
struct UnsignedOf<u128> {
  using type = u128;
};
template <>
struct UnsignedOf<i128> {
  using type = u128;
};
}  // namespace internal
// The unsigned type of T's width.
template <Integer T>
using Unsigned = typename internal::UnsignedOf<T>::type;
template <Integer T>
inline constexpr bool IS_SIGNED = Int128<T> ? std::is_same_v<T, i128> : std::is_signed_v<T>;

template <Integer T>
constexpr bool is_nonnegative(T v) {
  if constexpr (IS_SIGNED<T>) return v >= 0;
  else return true;
}
// The magnitude as the unsigned type of its width class (two's-complement
// negation of the sign-extended value, so the minimum has no overflow).
template <Integer T>
constexpr auto magnitude(T v) {
  using U = std::conditional_t<Int128<T>, u128, u64>;
  U u = static_cast<U>(v);
  if constexpr (IS_SIGNED<T>) {
    if (v < 0) u = U(0) - u;
  }
  return u;
}
template <Integer T>
Result radix(T v, Radix r, Formatter& f) {
  auto bits = static_cast<Unsigned<T>>(v);
  if constexpr (Int128<T>) return fmt_int_u128(bits, r, f);
  else return fmt_int_u64(bits, r, f);
}
}  // namespace num

template <num::Integer T>
struct Display<T> {
  static Result fmt(T v, Formatter& f) {
    if constexpr (num::Int128<T>) return num::fmt_u128(num::magnitude(v), num::is_nonnegative(v), f);
    else return num::fmt_u64(num::magnitude(v), num::is_nonnegative(v), f);
  }
};
template <num::Integer T>
struct Debug<T> {
  static Result fmt(T v, Formatter& f) {
    if (f.debug_lower_hex()) return num::radix(v, num::Radix::LowerHex, f);
    if (f.debug_upper_hex()) return num::radix(v, num::Radix::UpperHex, f);
    return Display<T>::fmt(v, f);
  }
};
template <num::Integer T>
struct LowerHex<T> {
  static Result fmt(T v, Formatter& f) { return num::radix(v, num::Radix::LowerHex, f); }
};
template <num::Integer T>
struct UpperHex<T> {
  static Result fmt(T v, Formatter& f) { return num::radix(v, num::Radix::UpperHex, f); }
};
template <num::Integer T>
struct Octal<T> {
  static Result fmt(T v, Formatter& f) { return num::radix(v, num::Radix::Octal, f); }
};
template <num::Integer T>
struct Binary<T> {
  static Result fmt(T v, Formatter& f) { return num::radix(v, num::Radix::Binary, f); }
};
template <num::Integer T>
struct LowerExp<T> {
  static Result fmt(T v, Formatter& f) {
    if constexpr (num::Int128<T>) return num::exp_u128(num::magnitude(v), num::is_nonnegative(v), false, f);
    else return num::exp_u64(num::magnitude(v), num::is_nonnegative(v), false, f);
  }
};
template <num::Integer T>
struct UpperExp<T> {
  static Result fmt(T v, Formatter& f) {
    if constexpr (num::Int128<T>) return num::exp_u128(num::magnitude(v), num::is_nonnegative(v), true, f);
    else return num::exp_u64(num::magnitude(v), num::is_nonnegative(v), true, f);
  }
};

}  // namespace zorv::fmt
