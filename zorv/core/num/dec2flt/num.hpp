// Big-integer helpers of the exact conversion paths: building the integer of a digit
// string, reading bits out of it, and judging what dropping its low bits loses.
#pragma once

#include <compare>

#include "zorv/core/num/bignum.hpp"

namespace zorv::num::dec2flt::num {

using bignum::Big32x40;

// The integer whose decimal digits are `integral` followed by `fractional`: from 0
// (size 1), each digit multiplies by 10 and adds the digit. The bytes are not
// checked (they must be ASCII digits); the caller bounds the length so that the
// value fits 1280 bits (about 385 digits), past which the number panics.
Big32x40 digits_to_big(Slice<const u8> integral, Slice<const u8> fractional);

// The value of x; panics with "assertion failed: x.bit_length() < 64" when it needs
// 64 bits or more.
u64 to_u64(const Big32x40& x);

// Bits start..end of x (end exclusive, bit 0 least significant) as a number; panics
// with "assertion failed: end - start <= 64" for more than 64 bits, and with the
// index panic of the digit array for bits at or above 1280.
u64 get_bits(const Big32x40& x, usize start, usize end);

// How much dropping the bits of f below position `ones_place` loses against half a
// unit of the lowest kept bit: less, equal or greater. Nothing is lost (less) when
// ones_place is 0.
std::strong_ordering compare_with_half_ulp(const Big32x40& f, usize ones_place);

}  // namespace zorv::num::dec2flt::num
