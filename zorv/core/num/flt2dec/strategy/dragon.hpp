// The exact digit generators: a Dragon4-style generator on big integers
// (`Big32x40`) for the shortest and the exact mode. Slower than Grisu but never
// declines; the Grisu wrappers fall back to it.
//
// Digits follow the convention of zorv/core/num/flt2dec/digits.hpp; the arguments and
// results are those of the Grisu forms (strategy/grisu.hpp).
#pragma once

#include "zorv/core/num/bignum.hpp"
#include "zorv/core/num/flt2dec/decoder.hpp"
#include "zorv/core/num/flt2dec/digits.hpp"

namespace zorv::flt2dec::strategy::dragon {

// 10^0 ... 10^9 and 2 * 10^0 ... 2 * 10^9, single digits.
inline constexpr u32 POW10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
inline constexpr u32 TWOPOW10[10] = {2,      20,      200,      2000,      20000,
                                     200000, 2000000, 20000000, 200000000, 2000000000};

// 10^16, 10^32, 10^64, 10^128 and 10^256 exactly, 32-bit digits least significant
// first.
inline constexpr u32 POW10TO16[2] = {0x6fc10000, 0x2386f2};
inline constexpr u32 POW10TO32[4] = {0x0, 0x85acef81, 0x2d6d415b, 0x4ee};
inline constexpr u32 POW10TO64[7] = {0x0, 0x0, 0xbf6a1f01, 0x6e38ed64, 0xdaa797ed, 0xe93ff9f4, 0x184f03};
inline constexpr u32 POW10TO128[14] = {0x0,        0x0,        0x0,        0x0,        0x2e953e01,
                                       0x3df9909,  0xf1538fd,  0x2374e42f, 0xd3cff5ec, 0xc404dc08,
                                       0xbccdb0da, 0xa6337f19, 0xe91f2603, 0x24e};
inline constexpr u32 POW10TO256[27] = {
    0x0,        0x0,        0x0,        0x0,        0x0,        0x0,        0x0,
    0x0,        0x982e7c01, 0xbed3875b, 0xd8d99f72, 0x12152f87, 0x6bde50c6, 0xcf4a6e70,
    0xd595d80f, 0x26b2716e, 0xadc666b0, 0x1d153624, 0x3c42d35a, 0x63ff540e, 0xcc5573c0,
    0x65f9ef17, 0x55bc28f2, 0x80dcc7f7, 0xf46eeddc, 0x5fdcefce, 0x553f7};

// x *= 10^n for n < 512: one small multiplication for the low bits of n, then one
// table multiplication for each of its bits 16 ... 256. Panics with "assertion
// failed: n < 512" beyond.
num::Big32x40& mul_pow10(num::Big32x40& x, usize n);

// x = floor(x / (2 * 10^n)), by divisions by 10^9 and a last one by 2 * 10^(n mod 9)
// (each flooring).
num::Big32x40& div_by_twice_pow10(num::Big32x40& x, usize n);

// The shortest digits of `d` that read back as the same float, the closest to the
// exact value among those. `buf` holds at least MAX_SIG_DIGITS bytes. Requires a
// positive mant, minus and plus, and mant - minus and mant + plus without overflow.
ZORV_API Digits format_shortest(const decoder::Decoded& d, Slice<u8> buf);

// Correctly rounded digits of `d`: min(buf.len(), k - limit) of them, none when
// k <= limit; exact ties go to the even digit, except that a tie with no digit kept
// rounds up. A carry out of the leading digit raises k and appends one more digit
// if the limit and the buffer allow. Pass INT16_MIN for no limit.
ZORV_API Digits format_exact(const decoder::Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace zorv::flt2dec::strategy::dragon
