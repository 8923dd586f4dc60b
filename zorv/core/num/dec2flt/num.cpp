#include "zorv/core/num/dec2flt/num.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::num::dec2flt::num {

Big32x40 digits_to_big(Slice<const u8> integral, Slice<const u8> fractional) {
  Big32x40 f = Big32x40::from_small(0);
  for (const u8 c : integral) f.mul_small(10).add_small(u32(c - '0'));
  for (const u8 c : fractional) f.mul_small(10).add_small(u32(c - '0'));
  return f;
}

u64 to_u64(const Big32x40& x) {
  ZORV_ASSERT(x.bit_length() < 64);
  const Slice<const u32> d = x.digits();
  if (d.len() == 0) return 0;
  if (d.len() == 1) return d[0];
  // Digits above the first two are zero (the bit length says so).
  return (u64(d[1]) << 32) | d[0];
}

u64 get_bits(const Big32x40& x, usize start, usize end) {
  ZORV_ASSERT(end - start <= 64);
  const Slice<const u32> digits(x.base);
  u64 result = 0;
  // A piece of one digit at a time (at most three pieces).
  for (usize i = start; i < end;) {
    const usize offset = i % 32;
    const usize n = end - i < 32 - offset ? end - i : 32 - offset;
    const u64 piece = (u64(digits[i / 32]) >> offset) & ((u64(1) << n) - 1);
    result |= piece << (i - start);
    i += n;
  }
  return result;
}

std::strong_ordering compare_with_half_ulp(const Big32x40& f, usize ones_place) {
  if (ones_place == 0) return std::strong_ordering::less;
  const usize half_bit = ones_place - 1;
  if (f.get_bit(half_bit) == 0) return std::strong_ordering::less;
  // Any set bit below the half bit makes the dropped part more than one half.
  const usize whole = half_bit / 32;
  const u32 below = (u32(1) << (half_bit % 32)) - 1;
  if ((f.base[whole] & below) != 0) return std::strong_ordering::greater;
  for (usize i = 0; i < whole; ++i)
    if (f.base[i] != 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace zorv::num::dec2flt::num
