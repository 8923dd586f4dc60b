#include "zorv/core/fmt/num.hpp"

#include "zorv/core/num/flt2dec/formatted.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::fmt::num {

const char DEC_DIGITS_LUT[200] = {
#define ZORV_PAIRS(t) t, '0', t, '1', t, '2', t, '3', t, '4', t, '5', t, '6', t, '7', t, '8', t, '9'
    ZORV_PAIRS('0'), ZORV_PAIRS('1'), ZORV_PAIRS('2'), ZORV_PAIRS('3'), ZORV_PAIRS('4'),
    ZORV_PAIRS('5'), ZORV_PAIRS('6'), ZORV_PAIRS('7'), ZORV_PAIRS('8'), ZORV_PAIRS('9'),
#undef ZORV_PAIRS
};

namespace {

constexpr usize DEC_BUF = 39;
constexpr u64 TEN_POW_19 = 0x8AC7230489E80000ull;

inline void put_pair(char* buf, usize at, u64 v) { std::memcpy(buf + at, DEC_DIGITS_LUT + 2 * v, 2); }

// Writes the last one or two digits of n (< 100) before `*curr`.
inline void put_last(char* buf, usize* curr, u64 n) {
  if (n < 10) {
    buf[--*curr] = char('0' + n);
  } else {
    *curr -= 2;
    put_pair(buf, *curr, n);
  }
}

// All decimal digits of n, ending just before `*curr`.
void parse_u64_into(u64 n, char* buf, usize* curr) {
  ZORV_ASSERT(*curr > 19);
  usize c = *curr;
  if (n >= 10000000000000000ull) {
    u64 t = n % 10000000000000000ull;
    n /= 10000000000000000ull;
    c -= 16;
    for (int k = 0; k < 8; ++k) {
      u64 div = 1;
      for (int j = 0; j < 14 - 2 * k; ++j) div *= 10;
      put_pair(buf, c + 2 * k, (t / div) % 100);
    }
  }
  if (n >= 100000000) {
    u64 t = n % 100000000;
    n /= 100000000;
    c -= 8;
    put_pair(buf, c, t / 1000000);
    put_pair(buf, c + 2, (t / 10000) % 100);
    put_pair(buf, c + 4, (t / 100) % 100);
    put_pair(buf, c + 6, t % 100);
  }
  if (n >= 10000) {
    u64 t = n % 10000;
    n /= 10000;
    c -= 4;
    put_pair(buf, c, t / 100);
    put_pair(buf, c + 2, t % 100);
  }
  if (n >= 100) {
    c -= 2;
    put_pair(buf, c, n % 100);
    n /= 100;
  }
  put_last(buf, &c, n);
  *curr = c;
}

// (n / 10^19, n % 10^19) with 64-bit steps only.
struct DivRem {
  u128 quot;
  u64 rem;
};
DivRem udiv_1e19(u128 n) {
  u64 high = u64(n >> 64), low = u64(n);
  if (high == 0) {
    if (low >= TEN_POW_19) return {1, low - TEN_POW_19};
    return {0, low};
  }
  // Restoring long division over the bits that can matter.
  int s = 65 - __builtin_clzll(high);
  u128 rem = n >> s;
  u128 quot = n << (128 - s);
  u64 carry = 0;
  for (int i = 0; i < s; ++i) {
    rem = (rem << 1) | (quot >> 127);
    quot = (quot << 1) | carry;
    // All ones when rem >= 10^19 (the difference goes negative otherwise).
    u128 mask = u128(i128(u128(TEN_POW_19 - 1) - rem) >> 127);
    carry = u64(mask & 1);
    rem -= u128(TEN_POW_19) & mask;
  }
  return {(quot << 1) | carry, u64(rem)};
}

}  // namespace

char* write_u64(u64 n, char* end) {
  char* buf = end - DEC_BUF;
  usize curr = DEC_BUF;
  while (n >= 10000) {
    u64 r = n % 10000;
    n /= 10000;
    curr -= 4;
    put_pair(buf, curr, r / 100);
    put_pair(buf, curr + 2, r % 100);
  }
  if (n >= 100) {
    curr -= 2;
    put_pair(buf, curr, n % 100);
    n /= 100;
  }
  put_last(buf, &curr, n);
  return buf + curr;
}

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
  char buf[DEC_BUF];
  char* start = write_u64(n, buf + DEC_BUF);
  return f.pad_integral(is_nonnegative, "", Str(start, usize(buf + DEC_BUF - start)));
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
  char buf[DEC_BUF];
  usize curr = DEC_BUF;
  DivRem d = udiv_1e19(n);
  parse_u64_into(d.rem, buf, &curr);
  if (d.quot != 0) {
    std::memset(buf + 20, '0', curr - 20);
    curr = 20;
    DivRem d2 = udiv_1e19(d.quot);
    parse_u64_into(d2.rem, buf, &curr);
    if (d2.quot != 0) {
      std::memset(buf + 1, '0', curr - 1);
      curr = 0;
      buf[0] = char('0' + u64(d2.quot));
    }
  }
  return f.pad_integral(is_nonnegative, "", Str(buf + curr, DEC_BUF - curr));
}

namespace {
struct RadixInfo {
  u32 shift;
  Str prefix;
  bool upper;
};
constexpr RadixInfo radix_info(Radix r) {
  switch (r) {
    case Radix::Binary: return {1, "0b", false};
    case Radix::Octal: return {3, "0o", false};
    case Radix::LowerHex: return {4, "0x", false};
    default: return {4, "0x", true};
  }
}

inline char digit(u32 d, u32 base, bool upper) {
  if (d >= base) ZORV_PANIC("number not in the range 0..={}: {}", u8(base - 1), u8(d));
  if (d < 10) return char('0' + d);
  return char((upper ? 'A' : 'a') + (d - 10));
}

template <class U>
Result fmt_int(U x, Radix r, Formatter& f) {
  RadixInfo info = radix_info(r);
  u32 base = 1u << info.shift;
  U mask = U(base - 1);
  char buf[128];
  usize curr = 128;
  do {
    buf[--curr] = digit(u32(x & mask), base, info.upper);
    x >>= info.shift;
  } while (x != 0);
  return f.pad_integral(true, info.prefix, Str(buf + curr, 128 - curr));
}
}  // namespace

Result fmt_int_u64(u64 x, Radix r, Formatter& f) { return fmt_int(x, r, f); }
Result fmt_int_u128(u128 x, Radix r, Formatter& f) { return fmt_int(x, r, f); }

namespace {
template <class U>
usize decimal_digits(U n) {
  usize d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

// Scientific notation of the magnitude `n`: one leading digit, the others after a
// point, and "e"/"E" with the decimal exponent. With a precision p the mantissa has
// exactly p digits after the point: zeros are appended, or the digits beyond are
// dropped and the first dropped digit rounds (ties away from zero).
template <class U>
Result exp_int(U n, bool is_nonnegative, bool upper, Formatter& f) {
  usize exponent = 0;
  while (n % 10 == 0 && n >= 10) {
    n /= 10;
    ++exponent;
  }
  const usize trailing_zeros = exponent;

  usize added = 0;  // zeros appended to the mantissa
  const Option<usize> precision = f.precision();
  if (precision.is_some()) {
    const usize p = *precision;
    const usize d = decimal_digits(n) - 1;  // digits after the leading one
    if (p > d) {
      added = p - d;
    } else if (d > p) {
      const usize dropped = d - p;
      for (usize i = 1; i < dropped; ++i) n /= 10;
      exponent += dropped - 1;
      const U r = n % 10;
      n /= 10;
      ++exponent;
      if (r >= 5) {
        ++n;
        // A carry through every kept digit (999 -> 100 at p = 1) leaves one digit
        // too many: 10^(p+1) becomes 10^p with the exponent one higher.
        if (decimal_digits(n) > p + 1) {
          n /= 10;
          ++exponent;
        }
      }
    }
  }

  // 39 digits and the point, written from the end.
  char mant[40];
  usize curr = sizeof mant;
  while (n >= 100) {
    curr -= 2;
    put_pair(mant, curr, u64(n % 100));
    n /= 100;
    exponent += 2;
  }
  if (n >= 10) {
    mant[--curr] = char('0' + u64(n % 10));
    n /= 10;
    ++exponent;
  }
  const bool point = precision.is_some() ? *precision > 0 : exponent != trailing_zeros;
  if (point) mant[--curr] = '.';
  mant[--curr] = char('0' + u64(n));

  // The exponent never exceeds 38.
  char exp_text[3];
  exp_text[0] = upper ? 'E' : 'e';
  usize exp_len = 2;
  if (exponent < 10) {
    exp_text[1] = char('0' + exponent);
  } else {
    put_pair(exp_text, 1, exponent);
    exp_len = 3;
  }

  const flt2dec::Part parts[] = {
      flt2dec::Part::Copy(Str(mant + curr, sizeof mant - curr)),
      flt2dec::Part::Zero(added),
      flt2dec::Part::Copy(Str(exp_text, exp_len)),
  };
  const Str sign = !is_nonnegative ? "-" : f.sign_plus() ? "+" : "";
  return f.pad_formatted_parts(flt2dec::Formatted{sign, parts});
}
}  // namespace

Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exp_int(n, is_nonnegative, upper, f);
}
Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exp_int(n, is_nonnegative, upper, f);
}

}  // namespace zorv::fmt::num

namespace zorv::fmt {

Result fmt_pointer(const void* p, Formatter& f) {
  Option<usize> old_width = f.width();
  u32 old_flags = f.flags();
  if (f.alternate()) {
    f.set_flags(f.flags() | FLAG_SIGN_AWARE_ZERO_PAD);
    if (f.width().is_none()) f.set_width(Some(usize(2 + 2 * sizeof(usize))));
  }
  f.set_flags(f.flags() | FLAG_ALTERNATE);
  Result r = num::fmt_int_u64(reinterpret_cast<usize>(p), num::Radix::LowerHex, f);
  f.set_width(old_width);
  f.set_flags(old_flags);
  return r;
}

}  // namespace zorv::fmt
