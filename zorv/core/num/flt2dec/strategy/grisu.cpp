// Grisu with the round-and-weed test (shortest mode) and the possibly-round test
// (exact mode). Both bring the value into a fixed binary window with one cached
// power of ten, generate digits with 64-bit integer arithmetic, and accept the
// result only when the error of the scaling cannot change it.
#include "zorv/core/num/flt2dec/strategy/grisu.hpp"

#include <bit>
#include <cstring>

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/num/flt2dec/strategy/dragon.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec::strategy::grisu {

using decoder::Decoded;
using num::Fp;

// The library's own calls use these copies, which the compiler may inline (the
// exported entry points below may be interposed and are not).
namespace {

// The entry is floor((gamma - MIN_EXP) * (LEN - 1) / (MAX_EXP - MIN_EXP)), the
// entries being evenly spaced in binary exponent. That ratio is 80 / 2126, and a
// multiplication and a shift compute the quotient without a division: the
// static_assert checks them against the division for every i16 gamma. Below
// MIN_EXP the index is negative and panics as out of bounds.
constexpr i64 cached_pow10_index(i32 gamma) { return (i64(gamma - i32(CACHED_POW10_MIN_EXP)) * 157829) >> 22; }
constexpr bool cached_pow10_index_is_exact() {
  constexpr i32 RANGE = i32(CACHED_POW10_LEN) - 1;
  constexpr i32 DOMAIN = i32(CACHED_POW10_MAX_EXP) - i32(CACHED_POW10_MIN_EXP);
  for (i32 gamma = CACHED_POW10_MIN_EXP; gamma <= INT16_MAX; ++gamma)
    if (cached_pow10_index(gamma) != (gamma - i32(CACHED_POW10_MIN_EXP)) * RANGE / DOMAIN) return false;
  return true;
}
static_assert(cached_pow10_index_is_exact());

inline std::pair<i16, Fp> cached_power_for(i16 gamma) {
  const i64 idx = cached_pow10_index(gamma);
  if (u64(idx) >= CACHED_POW10_LEN) [[unlikely]]
    panicking::panic_bounds_check(usize(idx), CACHED_POW10_LEN, panic::Location::caller());
  const CachedPow10& c = CACHED_POW10[idx];
  return {c.k, Fp{c.f, c.e}};
}

// 10^0 to 10^9.
constexpr u32 POW10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

inline std::pair<u8, u32> max_pow10_for(u32 x) {
  ZORV_ASSERT(x > 0);
  // floor(log10 x) from the bit length: 1233 / 4096 is just above log10 2, so t is
  // the exponent of the power of ten or one more; the table settles which.
  const u32 t = (u32(std::bit_width(x)) * 1233) >> 12;
  const u32 n = t - u32(x < POW10[t]);
  return {u8(n), POW10[n]};
}

// Writes the `count` decimal digits of x (x < 10^count) to out[0..count), two at a
// time from the last one.
inline void write_digits(u32 x, usize count, u8* out) {
  while (count >= 2) {
    const u32 q = x / 100;
    std::memcpy(out + count - 2, fmt::num::DEC_DIGITS_LUT + 2 * (x - q * 100), 2);
    x = q;
    count -= 2;
  }
  if (count == 1) out[0] = u8('0' + x);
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
inline void check_interval(const Decoded& d) {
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
inline Option<Digits> round_and_weed(Slice<u8> buf, usize len, i16 exp, u64 remainder, u64 threshold, u64 plus1v,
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

// The generators proper, inlined into both the `_opt` entry points and the ones
// with the Dragon fallback, so that no result goes through memory between them.
[[gnu::always_inline]] inline Option<Digits> shortest_opt(const Decoded& d, Slice<u8> buf) {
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

  const u8 max_kappa = max_pow10_for(plus1int).first;
  const i16 exp = i16(i16(max_kappa) - minusk + 1);

  // Integral digits: all max_kappa + 1 of them at once; the result stops after the
  // first digit whose rest of plus1, (r << e) + plus1frac with r the integer below
  // it, is inside the interval. That rest is below delta1 exactly when r is below
  // `r_limit`, and r (the value of the digits after it) only shrinks from one digit
  // to the next, so the stop is found from the end: the longest run of trailing
  // digits whose value stays below r_limit, at least one digit kept.
  const usize int_len = usize(max_kappa) + 1;
  write_digits(plus1int, int_len, buf.data());
  const u64 r_limit = delta1 > plus1frac ? ((delta1 - plus1frac - 1) >> e) + 1 : 0;
  if (r_limit > 0) {
    usize tail = 0;  // digits after the stop
    u64 r = 0;       // their value
    while (tail + 1 < int_len) {
      const u64 wider = r + u64(buf.data()[int_len - 1 - tail] - '0') * POW10[tail];
      if (wider >= r_limit) break;
      r = wider;
      tail += 1;
    }
    return round_and_weed(buf, int_len - tail, exp, (r << e) + plus1frac, delta1, plus1 - v.f,
                          u64(POW10[tail]) << e, 1);
  }
  usize i = int_len;

  // Fractional digits. One at a time, the rule is: multiply the rest `frac` (below
  // 2^e), the threshold and the error `ulp` by ten; the digit is the part above bit
  // e; stop when the new rest is below the new threshold. Here up to eight digits
  // come at once: frac * 10^n (in 128 bits) has the next n digits above bit e and,
  // below it, `low`, the rest after all n. The rest r_m after the m-th of them
  // satisfies r_m * 10^(n-m) = (value of the digits after the m-th) * 2^e + low, so
  // the stop test r_m < threshold * 10^m is a bound on the value of the trailing
  // digits, searched from the end as for the integral digits; only then are r_m and
  // the threshold at m computed. While no digit stops, the threshold stays below
  // the rest, hence below 2^e, and 64 bits hold it.
  u64 frac = plus1frac;
  u64 threshold = delta1frac;
  u64 ulp = 1;
  const u64 plus1v = plus1 - v.f;
  for (;;) {
    const usize room = buf.len() - i;
    if (room == 0) [[unlikely]]  // more digits than the buffer holds
      panicking::panic_bounds_check(i, buf.len(), panic::Location::caller());
    const usize n = room < 8 ? room : 8;
    const u128 wide = u128(frac) * POW10[n];
    const u64 low = u64(wide) & frac_mask;
    write_digits(u32(wide >> e), n, buf.data() + i);
    const u128 threshold_wide = u128(threshold) * POW10[n];
    if (threshold_wide > low) {
      const u64 tail_limit = u64(((threshold_wide - low - 1) >> e) + 1);
      usize tail = 0;
      u64 tail_value = 0;
      while (tail + 1 < n) {
        const u64 wider = tail_value + u64(buf.data()[i + n - 1 - tail] - '0') * POW10[tail];
        if (wider >= tail_limit) break;
        tail_value = wider;
        tail += 1;
      }
      const usize m = n - tail;
      const u64 r = (frac * POW10[m]) & frac_mask;  // the low bits survive the wrap
      ulp *= POW10[m];
      return round_and_weed(buf, i + m, exp, r, threshold * POW10[m], plus1v * ulp, u64(1) << e, ulp);
    }
    i += n;
    frac = low;
    threshold = u64(threshold_wide);
    ulp *= POW10[n];
  }
}

[[gnu::always_inline]] inline Option<Digits> exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) {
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

  // Integral digits: the first len of them when that is all there is room for,
  // with the rest of vint below the last one.
  const usize int_len = usize(max_kappa) + 1;
  if (len <= int_len) {
    u32 r;
    const u32 q = div_pow10(vint, u32(int_len - len), r);
    write_digits(q, len, buf.data());
    return possibly_round(buf, len, exp, limit, (u64(r) << e) + vfrac, u64(POW10[int_len - len]) << e, err << e);
  }
  write_digits(vint, int_len, buf.data());
  usize i = int_len;

  // Fractional digits, one more for each time the error times ten stays below half
  // a unit of the digit; when the error reaches that bound first, it spans more than
  // one candidate and the answer is declined. The count needed is known, so the
  // error is checked first and the digits come up to eight at a time: frac * 10^n
  // (in 128 bits) has the next n digits above bit e and the rest below.
  const u64 maxerr = u64(1) << (e - 1);
  const usize needed = len - i;
  for (usize k = 0; k < needed; ++k) {
    if (err >= maxerr) return None;
    err *= 10;
  }
  u64 frac = vfrac;
  while (i < len) {
    const usize n = len - i < 8 ? len - i : 8;
    const u128 wide = u128(frac) * POW10[n];
    write_digits(u32(wide >> e), n, buf.data() + i);
    frac = u64(wide) & frac_mask;
    i += n;
  }
  return possibly_round(buf, len, exp, limit, frac, u64(1) << e, err);
}

}  // namespace

Option<Digits> format_shortest_opt(const Decoded& d, Slice<u8> buf) { return shortest_opt(d, buf); }

Option<Digits> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) { return exact_opt(d, buf, limit); }

Digits format_shortest(const Decoded& d, Slice<u8> buf) {
  if (Option<Digits> r = shortest_opt(d, buf)) return *r;
  return dragon::format_shortest(d, buf);
}

Digits format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  if (Option<Digits> r = exact_opt(d, buf, limit)) return *r;
  return dragon::format_exact(d, buf, limit);
}

}  // namespace zorv::flt2dec::strategy::grisu
