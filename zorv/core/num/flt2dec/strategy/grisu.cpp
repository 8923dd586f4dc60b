// Grisu with the round-and-weed test (shortest mode) and the possibly-round test
// (exact mode). Both bring the value into a fixed binary window with one cached
// power of ten, generate digits with 64-bit integer arithmetic, and accept the
// result only when the error of the scaling cannot change it.
#include "zorv/core/num/flt2dec/strategy/grisu.hpp"

#include "zorv/core/num/flt2dec/strategy/dragon.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec::strategy::grisu {

using decoder::Decoded;
using num::Fp;

// The library's own calls use these copies, which the compiler may inline (the
// exported entry points below may be interposed and are not).
namespace {

inline std::pair<i16, Fp> cached_power_for(i16 gamma) {
  constexpr i32 RANGE = i32(CACHED_POW10_LEN) - 1;
  constexpr i32 DOMAIN = i32(CACHED_POW10_MAX_EXP) - i32(CACHED_POW10_MIN_EXP);
  i32 idx = ((i32(gamma) - i32(CACHED_POW10_MIN_EXP)) * RANGE) / DOMAIN;
  if (idx < 0 || idx >= i32(CACHED_POW10_LEN)) [[unlikely]]
    panicking::panic_bounds_check(usize(isize(idx)), CACHED_POW10_LEN, panic::Location::caller());
  const CachedPow10& c = CACHED_POW10[idx];
  return {c.k, Fp{c.f, c.e}};
}

inline std::pair<u8, u32> max_pow10_for(u32 x) {
  ZORV_ASSERT(x > 0);
  constexpr u32 X9 = 1000000000, X8 = 100000000, X7 = 10000000, X6 = 1000000, X5 = 100000;
  constexpr u32 X4 = 10000, X3 = 1000, X2 = 100, X1 = 10;
  if (x < X4) {
    if (x < X2) return x < X1 ? std::pair<u8, u32>{0, 1} : std::pair<u8, u32>{1, X1};
    return x < X3 ? std::pair<u8, u32>{2, X2} : std::pair<u8, u32>{3, X3};
  }
  if (x < X6) return x < X5 ? std::pair<u8, u32>{4, X4} : std::pair<u8, u32>{5, X5};
  if (x < X8) return x < X7 ? std::pair<u8, u32>{6, X6} : std::pair<u8, u32>{7, X7};
  return x < X9 ? std::pair<u8, u32>{8, X8} : std::pair<u8, u32>{9, X9};
}

// x / 10^k with the remainder in `r`: each case divides by a constant, which the
// compiler turns into a multiplication and a shift instead of a division.
inline u32 div_pow10(u32 x, u32 k, u32& r) {
  switch (k) {
    case 0: r = 0; return x;
    case 1: r = x % 10u; return x / 10u;
    case 2: r = x % 100u; return x / 100u;
    case 3: r = x % 1000u; return x / 1000u;
    case 4: r = x % 10000u; return x / 10000u;
    case 5: r = x % 100000u; return x / 100000u;
    case 6: r = x % 1000000u; return x / 1000000u;
    case 7: r = x % 10000000u; return x / 10000000u;
    case 8: r = x % 100000000u; return x / 100000000u;
    default: r = x % 1000000000u; return x / 1000000000u;
  }
}

}  // namespace

std::pair<i16, Fp> cached_power(i16 alpha, i16 gamma) {
  (void)alpha;  // the window's upper end alone selects the entry
  return cached_power_for(gamma);
}

std::pair<u8, u32> max_pow10_no_more_than(u32 x) { return max_pow10_for(x); }

namespace {

// The assertions shared by both shortest generators (and, the first five, by the
// exact Dragon generator).
void check_interval(const Decoded& d) {
  ZORV_ASSERT(d.mant > 0);
  ZORV_ASSERT(d.minus > 0);
  ZORV_ASSERT(d.plus > 0);
  ZORV_ASSERT(d.mant + d.plus >= d.mant, "assertion failed: d.mant.checked_add(d.plus).is_some()");
  ZORV_ASSERT(d.mant >= d.minus, "assertion failed: d.mant.checked_sub(d.minus).is_some()");
}

// The digits buf[0..len) end with the last generated digit; `remainder` is what is
// left of the widened upper bound plus1 above them, `threshold` the width of the
// widened interval, `plus1v` the distance from plus1 to the scaled value, all in
// units where one step of the last digit is `ten_kappa`; `ulp` is the error of the
// scaled values in the same units. Walks the last digit down toward the value while
// that brings the candidate closer, then accepts only a result that no error of
// `ulp` can make wrong.
Option<Digits> round_and_weed(Slice<u8> buf, usize len, i16 exp, u64 remainder, u64 threshold, u64 plus1v,
                              u64 ten_kappa, u64 ulp) {
  u64 plus1v_down = plus1v + ulp;  // plus1 - (v - 1 ulp)
  u64 plus1v_up = plus1v - ulp;    // plus1 - (v + 1 ulp)

  // The candidate is plus1 - plus1w; decreasing the last digit adds ten_kappa to
  // plus1w. Move toward v + 1 ulp while the candidate stays inside the interval and
  // gets closer to it.
  u64 plus1w = remainder;
  u8& last = buf[len - 1];
  while (plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
         (plus1w + ten_kappa < plus1v_up || plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
    last -= 1;
    plus1w += ten_kappa;
  }

  // Had the value been v - 1 ulp, a further step would have been closer: the
  // answer depends on the error, so decline.
  if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
      (plus1w + ten_kappa < plus1v_down || plus1v_down - plus1w >= plus1w + ten_kappa - plus1v_down))
    return None;

  // Accept only a candidate that lies in the safe part of the interval: at least
  // 2 ulp inside the widened upper bound and 4 ulp inside the lower one.
  if (2 * ulp <= plus1w && 4 * ulp <= threshold && plus1w <= threshold - 4 * ulp)
    return Some(Digits{Slice<const u8>(buf.data(), len), exp});
  return None;
}

// Decides the last of the `len` digits buf[0..len) of the exact mode: the true
// value lies within `ulp` of the generated one, whose part below the last digit is
// `remainder` out of `ten_kappa`. Accepts when both ends of the error range round
// the same way; declines otherwise (every exact tie included).
Option<Digits> possibly_round(Slice<u8> buf, usize len, i16 exp, i16 limit, u64 remainder, u64 ten_kappa,
                              u64 ulp) {
  // The error must be clearly smaller than one unit of the last digit.
  if (ulp >= ten_kappa) return None;
  if (ten_kappa - ulp <= ulp) return None;

  // v + ulp is still below half a unit: both ends round down.
  if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp)
    return Some(Digits{Slice<const u8>(buf.data(), len), exp});

  // v - ulp is above half a unit: both ends round up.
  if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
    if (Option<u8> c = round_up(Slice<u8>(buf.data(), len))) {
      // All nines became a one and zeros: one more leading place. Keep the extra
      // digit if the limit and the buffer allow it.
      exp += 1;
      if (exp > limit && len < buf.len()) {
        buf[len] = *c;
        len += 1;
      }
    }
    return Some(Digits{Slice<const u8>(buf.data(), len), exp});
  }
  return None;
}

}  // namespace

Option<Digits> format_shortest_opt(const Decoded& d, Slice<u8> buf) {
  check_interval(d);
  ZORV_ASSERT(buf.len() >= MAX_SIG_DIGITS);
  ZORV_ASSERT(d.mant + d.plus < (u64(1) << 61), "assertion failed: d.mant + d.plus < (1 << 61)");

  // The upper and lower bounds and the value, at one exponent.
  Fp plus = Fp{d.mant + d.plus, d.exp}.normalize();
  Fp minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
  Fp v = Fp{d.mant, d.exp}.normalize_to(plus.e);

  // Scale all three by the cached power that brings plus into [ALPHA, GAMMA].
  auto [minusk, cached] = cached_power_for(i16(GAMMA - plus.e - 64));
  plus = plus.mul(cached);
  minus = minus.mul(cached);
  v = v.mul(cached);

  // Each product is off by at most one unit: widen the interval by one unit on each
  // side, generate digits of the widened upper bound, and let round-and-weed sort
  // out the result against the error.
  const unsigned e = unsigned(-plus.e);
  const u64 frac_mask = (u64(1) << e) - 1;
  const u64 plus1 = plus.f + 1;
  const u64 minus1 = minus.f - 1;
  const u32 plus1int = u32(plus1 >> e);
  const u64 plus1frac = plus1 & frac_mask;
  const u64 delta1 = plus1 - minus1;
  const u64 delta1frac = delta1 & frac_mask;

  auto [max_kappa, max_ten_kappa] = max_pow10_for(plus1int);
  const i16 exp = i16(i16(max_kappa) - minusk + 1);

  // Integral digits: stop as soon as the rest of plus1 fits inside the interval.
  usize i = 0;
  u32 ten_kappa = max_ten_kappa;
  u32 remainder = plus1int;
  for (;;) {
    u32 r;
    u32 q = div_pow10(remainder, u32(max_kappa) - u32(i), r);  // ten_kappa = 10^(max_kappa - i)
    buf[i] = u8('0' + q);
    i += 1;
    u64 plus1rem = (u64(r) << e) + plus1frac;
    if (plus1rem < delta1)
      return round_and_weed(buf, i, exp, plus1rem, delta1, plus1 - v.f, u64(ten_kappa) << e, 1);
    if (i > max_kappa) break;
    ten_kappa /= 10;
    remainder = r;
  }

  // Fractional digits: the threshold and the error grow tenfold with each digit.
  u64 frac = plus1frac;
  u64 threshold = delta1frac;
  u64 ulp = 1;
  for (;;) {
    frac *= 10;
    threshold *= 10;
    ulp *= 10;
    u64 q = frac >> e;
    u64 r = frac & frac_mask;
    buf[i] = u8('0' + q);
    i += 1;
    if (r < threshold) return round_and_weed(buf, i, exp, r, threshold, (plus1 - v.f) * ulp, u64(1) << e, ulp);
    frac = r;
  }
}

Option<Digits> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) {
  ZORV_ASSERT(d.mant > 0);
  ZORV_ASSERT(d.mant < (u64(1) << 61), "assertion failed: d.mant < (1 << 61)");
  ZORV_ASSERT(!buf.is_empty());

  Fp v = Fp{d.mant, d.exp}.normalize();
  auto [minusk, cached] = cached_power_for(i16(GAMMA - v.e - 64));
  v = v.mul(cached);

  const unsigned e = unsigned(-v.e);
  const u64 frac_mask = (u64(1) << e) - 1;
  const u32 vint = u32(v.f >> e);
  const u64 vfrac = v.f & frac_mask;
  // The scaled value is within one unit of its last bit of the true one.
  u64 err = 1;

  auto [max_kappa, max_ten_kappa] = max_pow10_for(vint);
  const i16 exp = i16(i16(max_kappa) - minusk + 1);

  // No digit is allowed: the only question is whether the value rounds up to one
  // unit of 10^exp.
  if (exp <= limit) return possibly_round(buf, 0, exp, limit, v.f / 10, u64(max_ten_kappa) << e, err << e);

  const usize len = usize(i32(exp) - i32(limit)) < buf.len() ? usize(i32(exp) - i32(limit)) : buf.len();

  // Integral digits.
  usize i = 0;
  u32 ten_kappa = max_ten_kappa;
  u32 remainder = vint;
  for (;;) {
    u32 r;
    u32 q = div_pow10(remainder, u32(max_kappa) - u32(i), r);  // ten_kappa = 10^(max_kappa - i)
    buf[i] = u8('0' + q);
    i += 1;
    if (i == len) return possibly_round(buf, len, exp, limit, (u64(r) << e) + vfrac, u64(ten_kappa) << e, err << e);
    if (i > max_kappa) break;
    ten_kappa /= 10;
    remainder = r;
  }

  // Fractional digits, while the error is below half a unit of the digit.
  u64 frac = vfrac;
  const u64 maxerr = u64(1) << (e - 1);
  while (err < maxerr) {
    frac *= 10;
    err *= 10;
    u64 q = frac >> e;
    u64 r = frac & frac_mask;
    buf[i] = u8('0' + q);
    i += 1;
    if (i == len) return possibly_round(buf, len, exp, limit, r, u64(1) << e, err);
    frac = r;
  }
  // The error now spans more than one candidate.
  return None;
}

Digits format_shortest(const Decoded& d, Slice<u8> buf) {
  if (Option<Digits> r = format_shortest_opt(d, buf)) return *r;
  return dragon::format_shortest(d, buf);
}

Digits format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  if (Option<Digits> r = format_exact_opt(d, buf, limit)) return *r;
  return dragon::format_exact(d, buf, limit);
}

}  // namespace zorv::flt2dec::strategy::grisu
