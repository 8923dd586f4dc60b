// Dragon4-style digit generation. The value and its interval are scaled to big
// integers mant / scale in [0.1, 1) (or [1, 10) before the first digit), and digits
// come out one at a time as quotients by scale.
#include "zorv/core/num/flt2dec/strategy/dragon.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec::strategy::dragon {

using decoder::Decoded;
using num::Big32x40;

Big32x40& mul_pow10(Big32x40& x, usize n) {
  ZORV_ASSERT(n < 512);
  if ((n & 7) != 0) x.mul_small(POW10[n & 7]);
  if ((n & 8) != 0) x.mul_small(POW10[8]);
  if ((n & 16) != 0) x.mul_digits(POW10TO16);
  if ((n & 32) != 0) x.mul_digits(POW10TO32);
  if ((n & 64) != 0) x.mul_digits(POW10TO64);
  if ((n & 128) != 0) x.mul_digits(POW10TO128);
  if ((n & 256) != 0) x.mul_digits(POW10TO256);
  return x;
}

Big32x40& div_by_twice_pow10(Big32x40& x, usize n) {
  constexpr usize LARGEST = 9;
  while (n > LARGEST) {
    x.div_rem_small(POW10[LARGEST]);
    n -= LARGEST;
  }
  x.div_rem_small(TWOPOW10[n]);
  return x;
}

namespace {

void check_interval(const Decoded& d) {
  ZORV_ASSERT(d.mant > 0);
  ZORV_ASSERT(d.minus > 0);
  ZORV_ASSERT(d.plus > 0);
  ZORV_ASSERT(d.mant + d.plus >= d.mant, "assertion failed: d.mant.checked_add(d.plus).is_some()");
  ZORV_ASSERT(d.mant >= d.minus, "assertion failed: d.mant.checked_sub(d.minus).is_some()");
}

// a + b without changing either.
Big32x40 sum(const Big32x40& a, const Big32x40& b) {
  Big32x40 s = a.clone();
  s.add(b);
  return s;
}

// The digit floor(mant / scale) < 10, found by four conditional subtractions.
u8 next_digit(Big32x40& mant, const Big32x40& scale, const Big32x40& scale2, const Big32x40& scale4,
              const Big32x40& scale8) {
  u8 digit = 0;
  if (mant >= scale8) {
    mant.sub(scale8);
    digit += 8;
  }
  if (mant >= scale4) {
    mant.sub(scale4);
    digit += 4;
  }
  if (mant >= scale2) {
    mant.sub(scale2);
    digit += 2;
  }
  if (mant >= scale) {
    mant.sub(scale);
    digit += 1;
  }
  ZORV_ASSERT(mant < scale);
  return digit;
}

}  // namespace

Digits format_shortest(const Decoded& d, Slice<u8> buf) {
  check_interval(d);
  ZORV_ASSERT(buf.len() >= MAX_SIG_DIGITS);

  // "a below b": a < b, or a <= b when the interval ends belong to it.
  const bool inclusive = d.inclusive;
  auto below = [inclusive](const Big32x40& a, const Big32x40& b) { return inclusive ? a <= b : a < b; };

  // k with 10^(k-1) < (mant + plus) 2^exp <= 10^(k+1), possibly one too small.
  i16 k = estimator::estimate_scaling_factor(d.mant + d.plus, d.exp);

  // value = mant / scale * 2^exp, with all four as integers.
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 minus = Big32x40::from_u64(d.minus);
  Big32x40 plus = Big32x40::from_u64(d.plus);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(usize(-i32(d.exp)));
  } else {
    mant.mul_pow2(usize(d.exp));
    minus.mul_pow2(usize(d.exp));
    plus.mul_pow2(usize(d.exp));
  }

  // Divide by 10^k: (mant + plus) / scale is now in (0.1, 10].
  if (k >= 0) {
    mul_pow10(scale, usize(k));
  } else {
    mul_pow10(mant, usize(-i32(k)));
    mul_pow10(minus, usize(-i32(k)));
    mul_pow10(plus, usize(-i32(k)));
  }

  // Fix the estimate: bring the upper bound into [1, 10) of scale before the first
  // digit, either by raising k or by one more factor of ten.
  if (below(scale, sum(mant, plus))) {
    k += 1;
  } else {
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  Big32x40 scale2 = scale.clone();
  scale2.mul_pow2(1);
  Big32x40 scale4 = scale.clone();
  scale4.mul_pow2(2);
  Big32x40 scale8 = scale.clone();
  scale8.mul_pow2(3);

  // Generate digits until the truncated value (down) or the next digit up (up)
  // lies inside the interval.
  bool down, up;
  usize i = 0;
  for (;;) {
    u8 digit = next_digit(mant, scale, scale2, scale4, scale8);
    buf[i] = u8('0' + digit);
    i += 1;
    down = below(mant, minus);
    up = below(scale, sum(mant, plus));
    if (down || up) break;
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  // Round up when only the upper candidate is inside, or when both are and the
  // value is at least half way (2 mant >= scale) to it.
  if (up && (!down || mant.mul_pow2(1) >= scale)) {
    if (Option<u8> c = round_up(Slice<u8>(buf.data(), i))) {
      buf[i] = *c;
      i += 1;
      k += 1;
    }
  }
  return Digits{Slice<const u8>(buf.data(), i), k};
}

Digits format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  check_interval(d);

  // k with 10^(k-1) < mant 2^exp <= 10^(k+1), possibly one too small.
  i16 k = estimator::estimate_scaling_factor(d.mant, d.exp);

  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(usize(-i32(d.exp)));
  } else {
    mant.mul_pow2(usize(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, usize(k));
  } else {
    mul_pow10(mant, usize(-i32(k)));
  }

  // Fix the estimate. The value counts as reaching the next power of ten when it
  // rounds up to it at buf.len() digits, i.e. when mant + scale / (2 10^N) >= scale;
  // otherwise one more factor of ten puts the first digit in front.
  {
    Big32x40 half_unit = scale.clone();
    div_by_twice_pow10(half_unit, buf.len());
    if (half_unit.add(mant) >= scale) {
      k += 1;
    } else {
      mant.mul_small(10);
    }
  }

  // How many digits the buffer and the limit allow.
  usize len = 0;
  if (k >= limit) {
    usize room = usize(i32(k) - i32(limit));
    len = room < buf.len() ? room : buf.len();
  }

  if (len > 0) {
    Big32x40 scale2 = scale.clone();
    scale2.mul_pow2(1);
    Big32x40 scale4 = scale.clone();
    scale4.mul_pow2(2);
    Big32x40 scale8 = scale.clone();
    scale8.mul_pow2(3);

    for (usize i = 0; i < len; ++i) {
      // The value ends here: the rest are zeros and nothing is left to round.
      if (mant.is_zero()) {
        for (usize j = i; j < len; ++j) buf[j] = '0';
        return Digits{Slice<const u8>(buf.data(), len), k};
      }
      buf[i] = u8('0' + next_digit(mant, scale, scale2, scale4, scale8));
      mant.mul_small(10);
    }
  }

  // Round the rest (mant / scale, now tenfold) half to even; with no digit kept, a
  // tie rounds up.
  std::strong_ordering order = mant <=> scale.mul_small(5);
  if (order > 0 || (order == 0 && (len == 0 || (buf[len - 1] & 1) == 1))) {
    if (Option<u8> c = round_up(Slice<u8>(buf.data(), len))) {
      k += 1;
      if (k > limit && len < buf.len()) {
        buf[len] = *c;
        len += 1;
      }
    }
  }
  return Digits{Slice<const u8>(buf.data(), len), k};
}

}  // namespace zorv::flt2dec::strategy::dragon
