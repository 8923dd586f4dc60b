// Shared vocabulary of float-to-decimal conversion.
//
// Digits convention: a digit buffer d1 d2 ... dn (ASCII '0'-'9', d1 never '0') with
// a decimal exponent k stands for 0.d1d2...dn * 10^k; 1.0 is ("1", 1) and 0.015 is
// ("15", -1). The digit generators (strategy/grisu.hpp, strategy/dragon.hpp) fill a
// caller's buffer and return a `Digits` that views its prefix.
#pragma once

#include <bit>

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::flt2dec {

// The buffer size the shortest mode needs: one more than the most significant
// digits a shortest result of a 64-bit float can have.
inline constexpr usize MAX_SIG_DIGITS = 17;

// The result of a digit generator: the digits (a prefix of the caller's buffer) and
// the exponent k of 0.digits * 10^k.
struct Digits {
  Slice<const u8> digits;
  i16 k;
};

// Adds one unit of the last place to the decimal digits `d`. When some digit is not
// '9', the last such digit is incremented, the digits after it become '0', and the
// result is None. When all n > 0 digits are '9', the buffer becomes "1" and n - 1
// zeros and the result is '0': the digit to append if the caller may grow the
// number, whose exponent then grows by one. An empty buffer gives '1'.
inline Option<u8> round_up(Slice<u8> d) {
  usize n = d.len();
  u8* p = d.data();
  for (usize i = n; i > 0; --i) {
    if (p[i - 1] != '9') {
      p[i - 1] += 1;
      for (usize j = i; j < n; ++j) p[j] = '0';
      return None;
    }
  }
  if (n > 0) {
    p[0] = '1';
    for (usize j = 1; j < n; ++j) p[j] = '0';
    return Some(u8('0'));
  }
  return Some(u8('1'));
}

namespace estimator {

// k0 with 10^(k0-1) < mant * 2^exp <= 10^(k0+1): an estimate of ceil(log10(value))
// that is never above it and at most one below, from the bit length of mant - 1 and
// floor(2^32 log10 2) = 1292913986.
inline i16 estimate_scaling_factor(u64 mant, i16 exp) {
  i64 nbits = 64 - i64(std::countl_zero(mant - 1));
  return i16(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace estimator

}  // namespace zorv::flt2dec
