// The fast digit generators: Grisu on 64-bit extended floats (`Fp`), for the
// shortest mode and the exact mode, with a correctness test that declines the
// values it cannot settle. The `_opt` forms return None when they decline; the plain
// forms then run the Dragon generator (strategy/dragon.hpp) on the same buffer, so
// they always succeed.
//
//     u8 buf[flt2dec::MAX_SIG_DIGITS];
//     auto [negative, full] = flt2dec::decoder::decode(x);
//     flt2dec::Digits r = grisu::format_shortest(full.finite(), buf);
//
// Digits follow the convention of zorv/core/num/flt2dec/digits.hpp.
#pragma once

#include <utility>

#include "zorv/core/num/diy_float.hpp"
#include "zorv/core/num/flt2dec/decoder.hpp"
#include "zorv/core/num/flt2dec/digits.hpp"

namespace zorv::flt2dec::strategy::grisu {

// One cached power: f * 2^e approximates 10^k (f normalized, rounded half up).
struct CachedPow10 {
  u64 f;
  i16 e;
  i16 k;
};

// 10^k for k = -308, -300, ..., 332 (tools/gen_cached_pow10.py).
inline constexpr usize CACHED_POW10_LEN = 81;
extern const CachedPow10 CACHED_POW10[CACHED_POW10_LEN];
// The binary exponents of the first and the last entry.
inline constexpr i16 CACHED_POW10_MIN_EXP = -1087;
inline constexpr i16 CACHED_POW10_MAX_EXP = 1039;

// The window of binary exponents a scaled value is brought into: with the scaled
// upper bound in [4, 2^32), its integral part fits 32 bits and its fractional part
// can be multiplied by 10 within 64 bits.
inline constexpr i16 ALPHA = -60;
inline constexpr i16 GAMMA = -32;

// (k, Fp(f, e)) of the cached power chosen for the exponent window; only gamma
// selects it. Panics with an out-of-bounds index when gamma is outside the table.
std::pair<i16, num::Fp> cached_power(i16 alpha, i16 gamma);

// (n, 10^n) with 10^n <= x < 10^(n+1); panics with "assertion failed: x > 0" for 0.
std::pair<u8, u32> max_pow10_no_more_than(u32 x);

// The shortest digits of `d` that read back as the same float, the closest to the
// exact value among those; None when the error bounds of the 64-bit arithmetic do
// not settle the answer. `buf` holds at least MAX_SIG_DIGITS bytes. Requires a
// positive mant, minus and plus, mant - minus and mant + plus without overflow, and
// mant + plus < 2^61 (each violation panics with the assertion's text).
ZORV_API Option<Digits> format_shortest_opt(const decoder::Decoded& d, Slice<u8> buf);
// format_shortest_opt, or the Dragon result when it declines.
ZORV_API Digits format_shortest(const decoder::Decoded& d, Slice<u8> buf);

// Correctly rounded digits of `d` (exact ties to the even digit): buf.len() digits,
// but none of weight below 10^limit, so min(buf.len(), k - limit) digits and none
// when k <= limit. When rounding carries out of the leading digit, k grows by one
// and one more digit is appended if the limit and the buffer allow. Pass
// INT16_MIN as the limit for no limit. None when the error of the 64-bit arithmetic
// spans two candidates. Requires 0 < mant < 2^61 and a nonempty buffer.
ZORV_API Option<Digits> format_exact_opt(const decoder::Decoded& d, Slice<u8> buf, i16 limit);
// format_exact_opt, or the Dragon result when it declines.
ZORV_API Digits format_exact(const decoder::Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace zorv::flt2dec::strategy::grisu
