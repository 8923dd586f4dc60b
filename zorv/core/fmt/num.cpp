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

constexpr u64 TEN_POW_19 = 10000000000000000000ull;

inline void put_pair(char* buf, usize at, u64 v) { std::memcpy(buf + at, DEC_DIGITS_LUT + 2 * v, 2); }

// 10^0 to 10^19.
constexpr u64 POW10[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                           100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                           1000000000000ull, 10000000000000ull, 100000000000000ull, 1000000000000000ull,
                           10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
                           10000000000000000000ull};

// The eight digits of v < 10^8, leading zeros included.
inline void put8(char* out, u32 v) {
  u32 hi = v / 10000, lo = v % 10000;
  put_pair(out, 0, hi / 100);
  put_pair(out, 2, hi % 100);
  put_pair(out, 4, lo / 100);
  put_pair(out, 6, lo % 100);
}

// The twenty digits of n, leading zeros included. There are no branches: with numbers
// of random length a loop that stops at the leading digit mispredicts its exit, which
// costs more than making the few digits too many; the caller keeps the significant
// ones (`decimal_len`).
inline void put20(char* out, u64 n) {
  // Both quotients come from n itself, so the two divisions (multiplications by a
  // reciprocal) run side by side instead of one after the other.
  u64 above8 = n / POW10[8];
  u64 top = n / POW10[16];  // at most 1844
  put_pair(out, 0, top / 100);
  put_pair(out, 2, top % 100);
  put8(out + 4, u32(above8 - top * POW10[8]));
  put8(out + 12, u32(n - above8 * POW10[8]));
}

// The number of decimal digits of n (one for zero). The bit length gives the estimate
// floor(bits * log10(2)) (1233 / 4096 is log10(2) closely enough for 64 bits), which
// is the digit count or one below it; a comparison with a power of ten settles it.
inline usize decimal_len(u64 n) {
  n |= 1;  // the same length (no power of ten is odd), and zero counts one digit
  usize t = usize(64 - __builtin_clzll(n)) * 1233 >> 12;
  return t + 1 - usize(n < POW10[t]);
}

// (n / 10^19, n % 10^19).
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
  // Long division by words: the high word's remainder (below the divisor) and the low
  // word make a dividend whose quotient fits in 64 bits, which is what the 128-by-64
  // bit division instruction takes.
  u64 quot_high = high / TEN_POW_19;
  u64 rem = high % TEN_POW_19;
  u64 quot_low;
  asm("divq %[d]" : "=a"(quot_low), "=d"(rem) : "a"(low), "d"(rem), [d] "r"(TEN_POW_19));
  return {(u128(quot_high) << 64) | quot_low, rem};
}

}  // namespace

char* write_u64(u64 n, char* end) {
  put20(end - 20, n);
  return end - decimal_len(n);
}

Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
  char digits[40] = {};  // twenty padded digits, then bytes the fixed-size copy reads past them
  put20(digits, n);
  const usize len = decimal_len(n);
  const Str text(digits + 20 - len, len);
  // Without a width or a '+' (decimal has no alternate prefix) the digits go straight
  // into the sink's room, when it lends scratch for twenty digits and the sign. The
  // sign and the digits are two pieces, as `pad_integral` writes them, so that a room
  // that grows grows as it would for those two appends.
  fmt::internal::Room* room = f.room();
  if (room != nullptr && f.width().is_none() && !f.sign_plus() && room->scratch() >= (is_nonnegative ? 20u : 21u)) {
    if (!is_nonnegative) {
      if (!room->fits(1)) return f.pad_integral(false, "", text);
      *room->pos++ = '-';
    }
    if (!room->fits(len)) return f.write_str(text);
    // Twenty bytes from the first significant digit, a copy of fixed size (no call):
    // what lands past the digits is in the room's scratch space. (The position is
    // kept in a local: the copy might alias the room's own fields for the compiler.)
    char* const out = room->pos;
    std::memcpy(out, text.data(), 20);
    room->pos = out + len;
    return Ok();
  }
  return f.pad_integral(is_nonnegative, "", text);
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
  // Up to 39 digits ending at buf + 40, in chunks of 19 from the end. Each chunk is
  // written as twenty padded digits (its first is a '0', since the chunk is below
  // 10^19), and the chunk before it overwrites that '0'.
  char buf[40];
  DivRem low = udiv_1e19(n);
  put20(buf + 20, low.rem);
  usize start = 40 - decimal_len(low.rem);
  if (low.quot != 0) {
    DivRem mid = udiv_1e19(low.quot);
    put20(buf + 1, mid.rem);
    start = 21 - decimal_len(mid.rem);
    if (mid.quot != 0) {  // the 39th digit: 2^128 < 4 * 10^38
      buf[1] = char('0' + u64(mid.quot));
      start = 1;
    }
  }
  return f.pad_integral(is_nonnegative, "", Str(buf + start, 40 - start));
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
