// Text to integers of every width and signedness, in a radix from 2 to 36.
//
//     zorv::num::from_str_radix<i32>("-7f", 16)   // Ok(-127)
//     zorv::num::from_str_radix<u8>("256", 10)    // Err(ParseIntError { kind: PosOverflow })
//     zorv::parse<u64>("18446744073709551615")    // radix 10 through FromStr
//
// Parsing is strict: at most one leading '+' or '-' ('-' only for signed types),
// then one or more digits of the radix and nothing else: no white space, no
// underscores, no radix prefixes. Digits are '0'-'9' and, above radix 10, 'a'-'z'
// and 'A'-'Z' for 10 to 35. Errors (zorv/core/num/int_error.hpp), the first one
// met deciding: an empty text is `Empty`; a lone sign, a byte that is not a digit
// of the radix, or a '-' before an unsigned type's digits is `InvalidDigit`; a
// value above the type's maximum is `PosOverflow` and below its minimum
// `NegOverflow`, reported where the accumulated value first leaves the range (so
// "99999999999x" for a 32-bit type is an overflow, not a bad digit). Leading zeros
// are allowed ("00001" is 1). The most negative value of each type parses.
//
// Cost: one pass; radix 10 takes eight digits at a time and skips the overflow
// checks while the digits seen cannot overflow. Nothing allocates.
#pragma once

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/num/int_error.hpp"
#include "zorv/core/result.hpp"

namespace zorv::num {

namespace internal {
// The bounds of one integer type for the shared parser: the largest value, whether
// a '-' selects negative values (whose largest magnitude is then max + 1), and how
// many decimal digits can never exceed the maximum.
struct IntLimits {
  u64 max;
  u8 safe_digits10;
  bool is_signed;
};
// The magnitude and sign of a parsed value, or an error (`error` is the
// IntErrorKind plus one; 0 for success).
struct Parsed64 {
  u64 magnitude;
  u8 error;
  bool negative;
};
struct Parsed128 {
  u128 magnitude;
  u8 error;
  bool negative;
};
// The parsers behind `from_str_radix`; both panic with "from_str_radix_int: must
// lie in the range `[2, 36]` - found {radix}" for a radix outside 2..=36.
ZORV_API Parsed64 parse_int64(Str src, u32 radix, IntLimits limits);
ZORV_API Parsed128 parse_int128(Str src, u32 radix, bool is_signed);

template <class U>
consteval u8 safe_digits10(U max) {
  u8 n = 0;
  U p = 1;  // 10^n; stop before 10^(n+1) - 1 exceeds max
  while (max / 10 >= p && p * 10 - 1 <= max) {
    p *= 10;
    ++n;
  }
  return n;
}

// The largest value of T as its unsigned type (all ones, less the sign bit).
template <fmt::num::Integer T>
inline constexpr fmt::num::Unsigned<T> MAX_MAGNITUDE =
    fmt::num::Unsigned<T>(fmt::num::Unsigned<T>(-1) >> (fmt::num::IS_SIGNED<T> ? 1 : 0));
}  // namespace internal

// The largest and smallest values of T (for the 128-bit types too, which the
// standard limits leave out in strict C++ modes).
template <fmt::num::Integer T>
inline constexpr T MAX_VALUE = T(internal::MAX_MAGNITUDE<T>);
template <fmt::num::Integer T>
inline constexpr T MIN_VALUE = fmt::num::IS_SIGNED<T> ? T(-MAX_VALUE<T> - 1) : T(0);

// Parses `src` in `radix` as described at the top of this header. Panics with
// "from_str_radix_int: must lie in the range `[2, 36]` - found {radix}" when radix
// is below 2 or above 36.
template <fmt::num::Integer T>
inline Result<T, ParseIntError> from_str_radix(Str src, u32 radix) {
  using U = fmt::num::Unsigned<T>;
  if constexpr (fmt::num::Int128<T>) {
    const internal::Parsed128 p = internal::parse_int128(src, radix, fmt::num::IS_SIGNED<T>);
    if (p.error != 0) return Err(ParseIntError(IntErrorKind(p.error - 1)));
    return Ok(T(p.negative ? U(0) - p.magnitude : p.magnitude));
  } else {
    constexpr internal::IntLimits limits{u64(internal::MAX_MAGNITUDE<T>),
                                         internal::safe_digits10(u64(internal::MAX_MAGNITUDE<T>)),
                                         fmt::num::IS_SIGNED<T>};
    const internal::Parsed64 p = internal::parse_int64(src, radix, limits);
    if (p.error != 0) [[unlikely]]
      return Err(ParseIntError(IntErrorKind(p.error - 1)));
    // Two's complement of the magnitude: the most negative value has none to spare.
    return Ok(T(p.negative ? U(0) - U(p.magnitude) : U(p.magnitude)));
  }
}

}  // namespace zorv::num
