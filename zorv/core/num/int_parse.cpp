#include "zorv/core/num/int_parse.hpp"

#include "zorv/core/num/ascii_digits.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::num::internal {

namespace {

constexpr u8 error_code(IntErrorKind k) { return u8(u8(k) + 1); }

// The value of byte c as a digit of `radix`, or 36 (never a digit) when it is none.
constexpr u32 digit_value(u8 c, u32 radix) {
  const u32 d = u32(c) - '0';
  if (d < 10) return d < radix ? d : 36;
  if (radix <= 10) return 36;
  const u32 letter = u32(c | 0x20) - 'a';  // 'A'-'Z' fold onto 'a'-'z'
  return letter < 26 && letter + 10 < radix ? letter + 10 : 36;
}

// The sign handling shared by both widths. Returns false (with the error set) for
// an empty text or a lone sign; otherwise [p, end) is left at the digits, with a
// '-' kept there for unsigned types so that it fails as a digit.
bool split_sign(Str src, bool is_signed, const u8*& p, const u8*& end, bool& negative, u8& error) {
  p = src.bytes();
  end = p + src.len();
  negative = false;
  if (p == end) {
    error = error_code(IntErrorKind::Empty);
    return false;
  }
  if (*p == '+' || *p == '-') {
    if (end - p == 1) {
      error = error_code(IntErrorKind::InvalidDigit);
      return false;
    }
    if (*p == '+') {
      ++p;
    } else if (is_signed) {
      negative = true;
      ++p;
    }
  }
  return true;
}

[[noreturn, gnu::cold]] void radix_out_of_range(u32 radix, const panic::Location& loc) {
  panicking::panic_at(loc, "from_str_radix_int: must lie in the range `[2, 36]` - found {}", radix);
}

// Accumulates [p, end) in radix 10 into acc, no value above `limit`. The first
// `safe` digits cannot overflow, so only their validity is checked, eight at a time.
template <class U>
u8 accumulate10(const u8* p, const u8* end, usize safe, U limit, u8 overflow, U& acc) {
  const u8* safe_end = usize(end - p) < safe ? end : p + safe;
  while (safe_end - p >= 8) {
    const u64 chunk = swar::load8(p);
    if (swar::nondigit_mask8(chunk) != 0) return error_code(IntErrorKind::InvalidDigit);
    acc = acc * 100000000 + swar::parse8(chunk);
    p += 8;
  }
  for (; p < safe_end; ++p) {
    const u32 d = u32(*p) - '0';
    if (d > 9) return error_code(IntErrorKind::InvalidDigit);
    acc = acc * 10 + d;
  }
  for (; p < end; ++p) {
    const u32 d = u32(*p) - '0';
    if (d > 9) return error_code(IntErrorKind::InvalidDigit);
    if (__builtin_mul_overflow(acc, U(10), &acc) || acc > limit) return overflow;
    if (__builtin_add_overflow(acc, U(d), &acc) || acc > limit) return overflow;
  }
  return 0;
}

// Any radix, one digit at a time, every step checked.
template <class U>
u8 accumulate(const u8* p, const u8* end, u32 radix, U limit, u8 overflow, U& acc) {
  for (; p < end; ++p) {
    const u32 d = digit_value(*p, radix);
    if (d >= radix) return error_code(IntErrorKind::InvalidDigit);
    if (__builtin_mul_overflow(acc, U(radix), &acc) || acc > limit) return overflow;
    if (__builtin_add_overflow(acc, U(d), &acc) || acc > limit) return overflow;
  }
  return 0;
}

// The body of both parsers: U is the accumulator width, `max` the type's largest
// value and `safe10` the number of decimal digits that can never exceed it.
template <class Parsed, class U>
Parsed parse_int(Str src, u32 radix, bool is_signed, U max, usize safe10) {
  if (radix < 2 || radix > 36) [[unlikely]]
    radix_out_of_range(radix, panic::Location::caller());
  const u8 *p, *end;
  bool negative;
  u8 error = 0;
  if (!split_sign(src, is_signed, p, end, negative, error)) return {0, error, false};
  // The most negative value's magnitude is one more than the maximum.
  const U limit = negative ? max + 1 : max;
  const u8 overflow = error_code(negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow);
  U acc = 0;
  error = radix == 10 ? accumulate10<U>(p, end, safe10, limit, overflow, acc)
                      : accumulate<U>(p, end, radix, limit, overflow, acc);
  return {acc, error, negative};
}

}  // namespace

Parsed64 parse_int64(Str src, u32 radix, IntLimits limits) {
  return parse_int<Parsed64>(src, radix, limits.is_signed, limits.max, limits.safe_digits10);
}

// 10^38 - 1 is below both 128-bit maxima, 10^39 - 1 above: 38 digits are safe.
Parsed128 parse_int128(Str src, u32 radix, bool is_signed) {
  return parse_int<Parsed128>(src, radix, is_signed, is_signed ? ~u128(0) >> 1 : ~u128(0), 38);
}

}  // namespace zorv::num::internal
