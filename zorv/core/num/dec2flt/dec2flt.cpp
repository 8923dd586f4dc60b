// The conversion driver for both float formats.
//
// 1. The sign is split off and the rest parsed by the grammar (parse_impl.hpp).
// 2. The first 19 significant digits become w (a u64); the decimal is w * 10^q, or
//    lies in [w * 10^q, (w + 1) * 10^q) when nonzero digits were cut off.
// 3. Exact path: w and 10^|q| both exact floats; one IEEE multiplication or division
//    rounds correctly.
// 4. Wide path: w times the truncated 128-bit significand of 10^q. The exact value
//    lies in a known interval [a, a + err) of the product; when no rounding boundary
//    (halfway point) falls inside it, its rounding is the answer. The first try uses
//    the high 64 bits of the power (err < 2^64), the second the full 128 (err = 2).
// 5. Otherwise the interval names two neighbouring floats; the decimal digits are
//    compared with the exact halfway point between them: for integer values by
//    building the integer (digits_to_big, get_bits, compare_with_half_ulp), for all
//    others by generating the halfway point's decimal digits one at a time from an
//    exact ratio of big integers (make_ratio) and comparing them with the input's.
//    This needs no limit on the input length: digits past the halfway point's last
//    one only matter by being zero or not.
#include "zorv/core/num/dec2flt/dec2flt.hpp"

#include <bit>
#include <compare>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/num/ascii_digits.hpp"
#include "zorv/core/num/dec2flt/algorithm.hpp"
#include "zorv/core/num/dec2flt/num.hpp"
#include "zorv/core/num/dec2flt/parse_impl.hpp"
#include "zorv/core/num/dec2flt/rawfp.hpp"
#include "zorv/core/num/dec2flt/table.hpp"

namespace zorv::num::dec2flt {

Str ParseFloatError::description() const {
  return kind_ == FloatErrorKind::Empty ? Str("cannot parse float from empty string") : Str("invalid float literal");
}

fmt::Result ParseFloatError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }

fmt::Result ParseFloatError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ParseFloatError").field("kind", kind_).finish();
}

u64 bound_intermediate_digits(const parse::Decimal& decimal, i64 e) {
  const u64 n = u64(decimal.integral.len()) + u64(decimal.fractional.len());
  if (e >= 0) return n + u64(e);
  // The float's own (at most 17) digits scale with the decimal's in the slow paths.
  return n + (u64(0) - u64(e)) + 17;
}

namespace {

using bignum::Big32x40;
using ::zorv::num::swar::first_flagged_byte;
using ::zorv::num::swar::load8;
using ::zorv::num::swar::nondigit_mask8;
using ::zorv::num::swar::parse8;
using rawfp::RawFloat;

// The most decimal digits that always fit a u64.
constexpr usize MAX_W_DIGITS = 19;
// Integers up to this many digits take the exact integer path (10^310 < 2^1030 fits
// the 1280-bit numbers with room to spare).
constexpr u64 MAX_INTEGER_DIGITS = 310;

constexpr u64 POW10_U64[20] = {
    1ULL, 10ULL, 100ULL, 1000ULL,
    10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
    100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
    1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
    10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL, 10000000000000000000ULL,
};

// Whether [p, end) holds a digit other than '0' (the bytes are digits).
bool any_nonzero(const u8* p, const u8* end) {
  for (; end - p >= 8; p += 8)
    if (load8(p) != 0x3030303030303030ULL) return true;
  for (; p < end; ++p)
    if (*p != '0') return true;
  return false;
}

const u8* skip_zeros(const u8* p, const u8* end) {
  for (; end - p >= 8; p += 8) {
    const u64 diff = load8(p) ^ 0x3030303030303030ULL;
    if (diff != 0) return p + first_flagged_byte(diff);
  }
  while (p < end && *p == '0') ++p;
  return p;
}

// The significant digits of a decimal, from the first nonzero one: the rest of the
// integral run, then the fractional run. The value is 0.d1 d2 d3 ... * 10^point.
struct Digits {
  const u8* int_begin;
  const u8* int_end;
  const u8* frac_begin;
  const u8* frac_end;
  i64 point;
};

// Reads the digits of a `Digits` one at a time.
class DigitCursor {
 public:
  explicit DigitCursor(const Digits& d) : p_(d.int_begin), end_(d.int_end), next_(d.frac_begin), next_end_(d.frac_end) {}

  bool next(u32& digit) {
    while (p_ == end_) {
      if (next_ == next_end_) return false;
      p_ = next_;
      end_ = next_end_;
      next_ = next_end_;
    }
    digit = u32(*p_++ - '0');
    return true;
  }
  // Up to `max` (at most 19) further digits as one number; `got` says how many were
  // left to read.
  u64 next_chunk(usize max, usize& got) {
    u64 v = 0;
    got = 0;
    while (got < max) {
      if (p_ == end_) {
        if (next_ == next_end_) break;
        p_ = next_;
        end_ = next_end_;
        next_ = next_end_;
        continue;
      }
      const usize n = usize(end_ - p_) < max - got ? usize(end_ - p_) : max - got;
      for (usize i = 0; i < n; ++i) v = v * 10 + u64(p_[i] - '0');
      p_ += n;
      got += n;
    }
    return v;
  }
  bool rest_nonzero() const { return any_nonzero(p_, end_) || any_nonzero(next_, next_end_); }

 private:
  const u8* p_;
  const u8* end_;
  const u8* next_;
  const u8* next_end_;
};

// The bits of the float m * 2^k, k being the exponent of the significand's lowest
// bit. m has SIG_BITS bits (53 or 24), fewer only at k = MIN_SIG_EXP, where that is
// a subnormal (or zero); m = 2^SIG_BITS, a carry out of rounding, moves up one
// binade. Exponents past the largest finite float give infinity.
template <class F>
typename F::RawBits encode(u64 m, int k) {
  using Bits = typename F::RawBits;
  if (m >> F::SIG_BITS) {
    m >>= 1;
    ++k;
  }
  if (m < (u64(1) << F::EXPLICIT_SIG_BITS)) return Bits(m);  // subnormal (or zero)
  const int field = k + F::EXP_OFFSET;
  if (field >= F::MAX_EXP_FIELD) return F::INFINITY_BITS;
  return (Bits(field) << F::EXPLICIT_SIG_BITS) | (Bits(m) & F::FRACTION_MASK);
}

// A rounding decided (bits), or the two candidates m * 2^k and (m + 1) * 2^k
// between which the halfway point must be compared exactly.
template <class F>
struct Rounding {
  typename F::RawBits bits;
  bool decided;
  u64 m;
  int k;
};

// Rounds a value known to lie in [a, a + err) * 2^s, where a >= 2^126 and err is
// far below the rounding unit.
template <class F>
[[gnu::always_inline]] inline Rounding<F> round_interval(u128 a, u128 err, int s) {
  const int pos = 126 + int(a >> 127);  // a < 2^128
  const int top = pos + s;  // the exponent of the value's leading bit
  if (top > F::EXP_BIAS) return {F::INFINITY_BITS, true, 0, 0};
  int k = top - F::EXPLICIT_SIG_BITS;
  if (k < F::MIN_SIG_EXP) k = F::MIN_SIG_EXP;
  const int shift = k - s;  // at least pos - EXPLICIT_SIG_BITS >= 74
  // The value is below 2^(129 + s) = 2^(k - 1 - (shift - 130)): under half the
  // smallest subnormal.
  if (shift >= 130) return {0, true, 0, 0};
  if (shift > 127) return {0, false, 0, k};
  const u128 mask = (u128(1) << shift) - 1;
  const u128 half = u128(1) << (shift - 1);
  const u128 r = a & mask;
  const u64 m = u64(a >> shift);
  if (r + err <= half) return {encode<F>(m, k), true, m, k};
  if (r > half) return {encode<F>(m + 1, k), true, m, k};
  return {0, false, m, k};
}

// round_interval on the high 64 bits alone: a value in [h, h + err) * 2^s with
// h >= 2^62 and err far below the rounding unit. Cheaper, and decisive except
// within err of a halfway point.
template <class F>
[[gnu::always_inline]] inline Rounding<F> round_high(u64 h, u64 err, int s) {
  const int pos = 62 + int(h >> 63);
  const int top = pos + s;
  if (top > F::EXP_BIAS) return {F::INFINITY_BITS, true, 0, 0};
  int k = top - F::EXPLICIT_SIG_BITS;
  if (k < F::MIN_SIG_EXP) k = F::MIN_SIG_EXP;
  const int shift = k - s;  // at least pos - EXPLICIT_SIG_BITS >= 10
  // The value is below 2^(65 + s): under half the smallest subnormal (see
  // round_interval).
  if (shift >= 66) return {0, true, 0, 0};
  if (shift > 63) return {0, false, 0, k};
  const u64 half = u64(1) << (shift - 1);
  const u64 r = h & ((half << 1) - 1);
  const u64 m = h >> shift;
  if (r + err <= half) return {encode<F>(m, k), true, m, k};
  if (r > half) return {encode<F>(m + 1, k), true, m, k};
  return {0, false, m, k};
}

// The second try of the wide path: the full 128-bit power. Out of line, so that
// the first try keeps the registers to itself.
template <class F>
[[gnu::noinline]] Rounding<F> round_wide(u128 a, u64 wn, u64 lo, u128 cut, int s) {
  a += (u128(wn) * lo) >> 64;
  return round_interval<F>(a, 2 + cut, s);
}

// x -= y * q, where y * q <= x (the digits past `size` are zero in both numbers).
void sub_mul(Big32x40& x, const Big32x40& y, u64 q) {
  u128 carry = 0;
  u64 borrow = 0;
  for (usize i = 0; i < x.size; ++i) {
    const u128 prod = u128(y.base[i]) * q + carry;
    carry = prod >> 32;
    const u64 diff = u64(x.base[i]) - u64(u32(prod)) - borrow;
    x.base[i] = u32(diff);
    borrow = diff >> 63;
  }
}

// The 128 bits of x starting at bit `start` (bits past the number are zero).
u128 bits128(const Big32x40& x, usize start) {
  const auto digit = [&](usize i) -> u128 { return i < Big32x40::CAPACITY ? x.base[i] : 0; };
  const usize first = start / 32, off = start % 32;
  u128 v = digit(first) | digit(first + 1) << 32 | digit(first + 2) << 64 | digit(first + 3) << 96;
  if (off == 0) return v;
  return v >> off | digit(first + 4) << (128 - off);
}

// The quotient floor(x / y), leaving the remainder in x; x / y < 2^63. `y_bits` is
// y's bit length. The quotient is estimated from the top 64 bits of y (never too
// large, at most two too small), then corrected.
u64 div_step(Big32x40& x, const Big32x40& y, usize y_bits) {
  const usize shift = y_bits > 64 ? y_bits - 64 : 0;
  const u64 yt = u64(bits128(y, shift));
  const u128 xt = bits128(x, shift);
  u64 q = u64(xt / (u128(yt) + (shift ? 1 : 0)));
  sub_mul(x, y, q);
  while (x >= y) {
    x.sub(y);
    ++q;
  }
  return q;
}

// Compares the decimal 0.d1 d2 ... * 10^point with h = mid * 2^e exactly: the sign of
// decimal - h. h / 10^point = x / y by `make_ratio`; each step multiplies x by 10^k
// and takes the next k decimal digits of h as the quotient by y, k up to 19 (as the
// room left in the big number allows). h is close to the decimal, so x / y is near
// [0.1, 1) and the first quotient small (below 160 * 10^(k - 1) even when the
// candidate is zero and h is the smallest subnormal's half); comparing each
// quotient with the same number of the input's digits as numbers orders the two
// values, since what follows either is below one unit of the last digit.
int compare_with_midpoint(const Digits& digits, u64 mid, int e) {
  Big32x40 x = Big32x40::from_u64(mid);
  Big32x40 y = Big32x40::from_small(1);
  algorithm::make_ratio(x, y, i16(-digits.point), i16(-e));
  // For point <= 0 the ratio's denominator is a power of two (make_ratio only
  // doubles y then), so the digits are read off the bits above it.
  const bool pow2 = digits.point <= 0;
  const usize y_bits = y.bit_length();
  DigitCursor cursor(digits);
  for (;;) {
    if (x.is_zero()) return cursor.rest_nonzero() ? 1 : 0;
    // Digits this step may take: x * 10^k must stay below 2^(32 N) with x < 160 y
    // (10^k needs under 3.33 k bits).
    const usize used = y_bits + 8;
    usize k = used < 32 * Big32x40::CAPACITY ? (32 * Big32x40::CAPACITY - used) * 3 / 10 : 1;
    if (k > 17) k = 17;
    if (k == 0) k = 1;
    usize got;
    const u64 want = cursor.next_chunk(k, got);
    if (got == 0) return -1;
    x.mul_small(u32(POW10_U64[got < 9 ? got : 9]));
    if (got > 9) x.mul_small(u32(POW10_U64[got - 9]));
    u64 q;
    if (pow2) {
      // y = 2^(y_bits - 1): the quotient is the bits from there up; clear them.
      const usize p2 = y_bits - 1;
      q = u64(bits128(x, p2));
      const usize word = p2 / 32;
      x.base[word] &= (u32(1) << (p2 % 32)) - 1;
      for (usize i = word + 1; i < x.size; ++i) x.base[i] = 0;
    } else {
      q = div_step(x, y, y_bits);
    }
    if (want != q) return want < q ? -1 : 1;
  }
}

// The exact integer path: `integral` and `fractional` (trailing zeros removed) times
// 10^e, e >= 0, at most MAX_INTEGER_DIGITS digits in all.
template <class F>
typename F::RawBits convert_integer(Slice<const u8> integral, Slice<const u8> fractional, i64 e) {
  Big32x40 x = num::digits_to_big(integral, fractional);
  x.mul_pow5(usize(e)).mul_pow2(usize(e));
  const usize end = x.bit_length();
  if (end > usize(F::EXP_BIAS) + 1) return F::INFINITY_BITS;
  if (end <= usize(F::SIG_BITS)) return F::to_bits(F::from_int(num::to_u64(x)));
  const usize start = end - usize(F::SIG_BITS);
  u64 m = num::get_bits(x, start, end);
  const auto rest = num::compare_with_half_ulp(x, start);
  if (rest == std::strong_ordering::greater || (rest == std::strong_ordering::equal && (m & 1))) ++m;
  return encode<F>(m, int(start));
}

// The slow paths, kept out of line: the fast paths never reach them for almost any
// input, and they are large.
template <class F>
[[gnu::noinline]] typename F::RawBits convert_slow(const parse::Decimal& decimal, const Digits& digits, u64 m, int k) {
  // A decimal with nothing after its point (once trailing zeros go) is an integer.
  const u8* frac_end = decimal.fractional.data() + decimal.fractional.len();
  const u8* frac_begin = decimal.fractional.data();
  while (frac_end > frac_begin && frac_end[-1] == '0') --frac_end;
  const Slice<const u8> fractional(frac_begin, usize(frac_end - frac_begin));
  const i64 e = decimal.exp - i64(fractional.len());
  if (digits.int_begin != digits.int_end && e >= 0) {
    const Slice<const u8> integral(digits.int_begin, usize(digits.int_end - digits.int_begin));
    if (bound_intermediate_digits(parse::Decimal{integral, fractional, decimal.exp}, e) <= MAX_INTEGER_DIGITS)
      return convert_integer<F>(integral, fractional, e);
  }
  // The halfway point between m * 2^k and (m + 1) * 2^k is (2m + 1) * 2^(k - 1).
  const int c = compare_with_midpoint(digits, 2 * m + 1, k - 1);
  if (c > 0 || (c == 0 && (m & 1))) ++m;
  return encode<F>(m, k);
}

// The float nearest to w * 10^q (w >= 1), or, when nonzero digits were cut off
// after w, to a value in [w * 10^q, (w + 1) * 10^q): decided by the exact path or
// the wide path, or left to the slow paths with the two candidates.
template <class F>
[[gnu::always_inline]] inline Rounding<F> convert_w(u64 w, i64 q, bool truncated) {
  // w >= 1, so 10^q >= 10^309 is beyond every finite float; and the value is below
  // 10^19 * 10^-343 = 10^-324, under half the smallest subnormal (2.47e-324).
  if (q > table::WIDE_MAX_Q) return {F::INFINITY_BITS, true, 0, 0};
  if (q < table::WIDE_MIN_Q) return {0, true, 0, 0};

  // Exact path: w and 10^|q| are exact floats, so one operation rounds correctly.
  // A q a little above the exact powers still works when w * 10^(q - MAX) stays
  // exact.
  const auto exact = [](typename F::Float v) { return Rounding<F>{F::to_bits(v), true, 0, 0}; };
  constexpr u64 MAX_EXACT_INT = u64(1) << F::SIG_BITS;
  constexpr i64 MAX_POW = i64(F::MAX_FAST_POW10);
  if (!truncated && w <= MAX_EXACT_INT) {
    if (q >= 0 && q <= MAX_POW) return exact(F::from_int(w) * F::short_fast_pow10(usize(q)));
    if (q < 0 && q >= -MAX_POW) return exact(F::from_int(w) / F::short_fast_pow10(usize(-q)));
    if (q > MAX_POW && q - MAX_POW < 19 && w <= MAX_EXACT_INT / POW10_U64[q - MAX_POW])
      return exact(F::from_int(w * POW10_U64[q - MAX_POW]) * F::short_fast_pow10(usize(MAX_POW)));
  }

  // Wide path. With wn = w normalized and T = hi * 2^64 + lo the truncated power
  // (10^q = (T + r) 2^t, 0 <= r < 1), the value is wn (T + r) 2^(t - lz) =
  // (wn * hi + wn (lo + r) / 2^64) * 2^s with s = t + 64 - lz.
  const int lz = std::countl_zero(w);
  const u64 wn = w << lz;
  const table::Wide& pow = table::POW10_WIDE[q - table::WIDE_MIN_Q];
  const int s = table::floor_log2_pow10(int(q)) - 127 + 64 - lz;
  // Cut-off digits add less than 10^q = (T + r) 2^(t - lz) 2^lz < (hi + 1) 2^lz
  // units of 2^s.
  const u128 cut = truncated ? (u128(pow.hi) + 1) << lz : 0;
  const u128 a = u128(wn) * pow.hi;
  // First try: the high half of the product alone. The value is below
  // (a + wn + cut) 2^s, that is below (high + 2 + ceil(cut / 2^64)) 2^(s + 64).
  const u64 cut_high = u64((cut + ~u64(0)) >> 64);
  const Rounding<F> r = round_high<F>(u64(a >> 64), 2 + cut_high, s + 64);
  if (r.decided) [[likely]]
    return r;
  return round_wide<F>(a, wn, pow.lo, cut, s);
}

template <class F>
[[gnu::noinline]] typename F::RawBits convert_decimal(const parse::Decimal& decimal) {
  const u8* ip = decimal.integral.data();
  const u8* const ie = ip + decimal.integral.len();
  const u8* fp = decimal.fractional.data();
  const u8* const fe = fp + decimal.fractional.len();

  Digits digits;
  ip = skip_zeros(ip, ie);
  if (ip < ie) {
    digits = {ip, ie, fp, fe, decimal.exp + i64(ie - ip)};
  } else {
    const u8* first = skip_zeros(fp, fe);
    if (first == fe) return 0;
    digits = {ie, ie, first, fe, decimal.exp - i64(first - fp)};
    fp = first;
  }

  // w: the first (up to) 19 significant digits.
  u64 w = 0;
  usize n = 0;
  while (ie - ip >= 8 && n + 8 <= MAX_W_DIGITS) {
    const u64 chunk = load8(ip);
    w = w * 100000000 + parse8(chunk);
    ip += 8;
    n += 8;
  }
  while (ip < ie && n < MAX_W_DIGITS) {
    w = w * 10 + u64(*ip++ - '0');
    ++n;
  }
  if (ip == ie) {
    while (fe - fp >= 8 && n + 8 <= MAX_W_DIGITS) {
      w = w * 100000000 + parse8(load8(fp));
      fp += 8;
      n += 8;
    }
    while (fp < fe && n < MAX_W_DIGITS) {
      w = w * 10 + u64(*fp++ - '0');
      ++n;
    }
  }
  const i64 q = digits.point - i64(n);
  // Digits past the 19th: only whether any is nonzero matters to the fast paths.
  const bool truncated = (ip < ie || fp < fe) && (any_nonzero(ip, ie) || any_nonzero(fp, fe));

  Rounding<F> r = convert_w<F>(w, q, truncated);
  if (r.decided) [[likely]]
    return r.bits;
  return convert_slow<F>(decimal, digits, r.m, r.k);
}

// The common case in one pass: at most 19 digits in all around an optional point,
// and an optional exponent, converted while they are read. Returns false, leaving
// the text to the general path, for anything else (longer digit runs, special
// names, invalid text) and for the rare values the fast paths leave undecided. The
// grammar is the one of parse_decimal: everything accepted here it accepts too,
// with the same value.
template <class F>
[[gnu::always_inline]] inline bool convert_simple(const u8* p, const u8* const end, typename F::RawBits& bits) {
  const u8* const start = p;
  u64 w = 0;
  // Digit counts above 19 make w meaningless (it may wrap); they are rejected below.
  while (p < end && u8(*p - '0') < 10) w = w * 10 + u64(*p++ - '0');
  usize n = usize(p - start);
  usize n_frac = 0;
  if (p < end && *p == '.') {
    const u8* const frac = ++p;
    while (end - p >= 8) {
      const u64 chunk = load8(p);
      if (nondigit_mask8(chunk) != 0) break;
      w = w * 100000000 + parse8(chunk);
      p += 8;
    }
    while (p < end && u8(*p - '0') < 10) w = w * 10 + u64(*p++ - '0');
    n_frac = usize(p - frac);
    n += n_frac;
  }
  if (n == 0 || n > MAX_W_DIGITS) return false;
  i64 exp = 0;
  if (p < end) {
    if ((*p | 0x20) != 'e') return false;
    ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end) return false;
    // Exponents past 10^5 saturate: with at most 19 digits the value is then
    // infinite or zero either way, as the general path's short-cuts make it.
    for (; p < end; ++p) {
      const u32 d = u32(*p) - '0';
      if (d > 9) return false;
      if (exp < 100000) exp = exp * 10 + i64(d);
    }
    if (negative) exp = -exp;
  }
  if (w == 0) {
    bits = 0;
    return true;
  }
  const Rounding<F> r = convert_w<F>(w, exp - i64(n_frac), false);
  bits = r.bits;
  return r.decided;
}

// Whether [p, end) equals `name` (lower-case ASCII) in any case.
bool is_name(const u8* p, const u8* end, Str name) {
  if (usize(end - p) != name.len()) return false;
  for (usize i = 0; i < name.len(); ++i)
    if ((p[i] | 0x20) != u8(name.data()[i])) return false;
  return true;
}

template <class T>
Result<T, ParseFloatError> convert(Str s) {
  using F = RawFloat<T>;
  using Bits = typename F::RawBits;
  if (s.is_empty()) return Err(pfe_empty());
  const SignSplit split = extract_sign(s);
  const u8* const p = split.rest.bytes();
  const u8* const end = p + split.rest.len();
  Bits bits;
  if (convert_simple<F>(p, end, bits)) [[likely]] {
    if (split.sign == parse::Sign::Negative) bits |= F::SIGN_MASK;
    return Ok(F::from_bits(bits));
  }
  const parse::ParseResult parsed = parse::internal::parse_decimal(p, end);
  switch (parsed.kind()) {
    case parse::ParseResult::Kind::Valid:
      bits = convert_decimal<F>(parsed.decimal());
      break;
    case parse::ParseResult::Kind::ShortcutToInf:
      // A huge exponent makes infinity of any nonzero mantissa; zero stays zero.
      bits = 0;
      for (const u8* c = p; *c != 'e' && *c != 'E'; ++c)
        if (*c >= '1' && *c <= '9') bits = F::INFINITY_BITS;
      break;
    case parse::ParseResult::Kind::ShortcutToZero:
      bits = 0;
      break;
    case parse::ParseResult::Kind::Invalid:
    default:
      if (is_name(p, end, "inf") || is_name(p, end, "infinity")) bits = F::INFINITY_BITS;
      else if (is_name(p, end, "nan")) bits = F::NAN_BITS;
      else return Err(pfe_invalid());
      break;
  }
  if (split.sign == parse::Sign::Negative) bits |= F::SIGN_MASK;
  return Ok(F::from_bits(bits));
}

}  // namespace

namespace internal {
Result<double, ParseFloatError> dec2flt_f64(Str s) { return convert<double>(s); }
Result<float, ParseFloatError> dec2flt_f32(Str s) { return convert<float>(s); }
}  // namespace internal

}  // namespace zorv::num::dec2flt
