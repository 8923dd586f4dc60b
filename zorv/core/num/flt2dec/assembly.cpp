#include "zorv/core/num/flt2dec/assembly.hpp"

#include <cstring>

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec {

using internal::PartWriter;

namespace {

Part copy_text(const char* text, usize len) {
  return Part::Copy(Slice<const u8>(reinterpret_cast<const u8*>(text), len));
}

Part copy_digits(const u8* digits, usize n) { return Part::Copy(Slice<const u8>(digits, n)); }

// The direct writers below copy in 16-byte moves, at least two of them whatever the
// length: digit runs and runs of zeros have varying lengths, and a fixed shape
// costs less than a branch on the length that mispredicts. The moves reach up to
// SCRATCH bytes past the end of the run on both sides.
inline void copy_run(char* dst, const u8* src, usize n) {
  static_assert(internal::SCRATCH == 32);
  std::memcpy(dst, src, 16);
  std::memcpy(dst + 16, src + 16, 16);
  for (usize i = 32; i < n; i += 16) std::memcpy(dst + i, src + i, 16);
}

constexpr u8 ZEROS[32] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                          '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

inline void fill_zeros(char* dst, usize n) {
  std::memcpy(dst, ZEROS, 32);
  for (usize i = 32; i < n; i += 16) std::memcpy(dst + i, ZEROS, 16);
}

inline usize max(usize a, usize b) { return a > b ? a : b; }


}  // namespace

Slice<const Part> digits_to_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits, Slice<Part> parts) {
  ZORV_ASSERT(!buf.is_empty());
  ZORV_ASSERT(buf[0] > '0', "assertion failed: buf[0] > b\\'0\\'");
  ZORV_ASSERT(parts.len() >= 4);

  const usize n = buf.len();
  PartWriter out(parts);
  if (exp <= 0) {
    // 0.000ddd: the digits start -exp places after the point.
    const usize minus_exp = usize(-i32(exp));
    out.push(copy_text("0.", 2));
    out.push(Part::Zero(minus_exp));
    out.push(copy_digits(buf.data(), n));
    if (frac_digits > n && frac_digits - n > minus_exp) out.push(Part::Zero(frac_digits - n - minus_exp));
  } else if (usize(exp) < n) {
    // ddd.ddd: the point falls inside the digits.
    const usize k = usize(exp);
    out.push(copy_digits(buf.data(), k));
    out.push(copy_text(".", 1));
    out.push(copy_digits(buf.data() + k, n - k));
    if (frac_digits > n - k) out.push(Part::Zero(frac_digits - (n - k)));
  } else {
    // ddd000: an integer; the point only when fractional digits are asked for.
    out.push(copy_digits(buf.data(), n));
    out.push(Part::Zero(usize(exp) - n));
    if (frac_digits > 0) {
      out.push(copy_text(".", 1));
      out.push(Part::Zero(frac_digits));
    }
  }
  return out.done();
}

Slice<const Part> digits_to_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits, bool upper,
                                    Slice<Part> parts) {
  ZORV_ASSERT(!buf.is_empty());
  ZORV_ASSERT(buf[0] > '0', "assertion failed: buf[0] > b\\'0\\'");
  ZORV_ASSERT(parts.len() >= 6);

  const usize n = buf.len();
  PartWriter out(parts);
  out.push(copy_digits(buf.data(), 1));
  if (n > 1 || min_ndigits > 1) {
    out.push(copy_text(".", 1));
    out.push(copy_digits(buf.data() + 1, n - 1));
    if (min_ndigits > n) out.push(Part::Zero(min_ndigits - n));
  }

  // The visible exponent: 0.d1d2... * 10^exp is d1.d2... * 10^(exp - 1). At most
  // 32768 in magnitude, so it fits the unsigned 16 bits of `Num`.
  const i32 x = i32(exp) - 1;
  if (x < 0) {
    out.push(upper ? copy_text("E-", 2) : copy_text("e-", 2));
    out.push(Part::Num(u16(-x)));
  } else {
    out.push(upper ? copy_text("E", 1) : copy_text("e", 1));
    out.push(Part::Num(u16(x)));
  }
  return out.done();
}

namespace internal {

char* write_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits, char* out, usize cap) {
  const usize n = buf.len();
  const u8* const d = buf.data();
  // Bounding each term by cap first keeps the sums below from overflowing.
  const usize exp_mag = usize(exp < 0 ? -i32(exp) : i32(exp));
  if (n > cap || frac_digits > cap || exp_mag > cap) return nullptr;
  if (exp <= 0) {
    // "0." and -exp zeros before the digits, zeros after them up to frac_digits.
    const usize minus_exp = usize(-i32(exp));
    const usize frac = max(minus_exp + n, frac_digits);
    if (2 + frac > cap) return nullptr;
    out[0] = '0';
    out[1] = '.';
    fill_zeros(out + 2, minus_exp);
    copy_run(out + 2 + minus_exp, d, n);
    fill_zeros(out + 2 + minus_exp + n, frac - minus_exp - n);
    return out + 2 + frac;
  }
  const usize k = usize(exp);
  if (k < n) {
    // The point inside the digits.
    const usize frac = max(n - k, frac_digits);
    if (k + 1 + frac > cap) return nullptr;
    copy_run(out, d, k);
    out[k] = '.';
    copy_run(out + k + 1, d + k, n - k);
    fill_zeros(out + 1 + n, frac - (n - k));
    return out + k + 1 + frac;
  }
  // An integer: zeros after the digits, then the point only for fractional digits.
  const usize len = frac_digits > 0 ? k + 1 + frac_digits : k;
  if (len > cap) return nullptr;
  copy_run(out, d, n);
  fill_zeros(out + n, k - n);
  if (frac_digits > 0) {
    out[k] = '.';
    fill_zeros(out + k + 1, frac_digits);
  }
  return out + len;
}

char* write_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits, bool upper, char* out, usize cap) {
  const usize n = buf.len();
  if (n > cap || min_ndigits > cap) return nullptr;
  // The visible exponent, as in digits_to_exp_str.
  const i32 x = i32(exp) - 1;
  const u32 ux = u32(x < 0 ? -x : x);
  const usize exp_len = ux < 10 ? 1 : ux < 100 ? 2 : ux < 1000 ? 3 : ux < 10000 ? 4 : 5;
  // d1, then "." and the other digits with zeros up to min_ndigits unless just one
  // digit is shown.
  const usize ndigits = max(n, min_ndigits);
  const usize mantissa_len = ndigits > 1 ? ndigits + 1 : 1;
  const usize len = mantissa_len + 1 + usize(x < 0) + exp_len;
  if (len > cap) return nullptr;
  out[0] = char(buf[0]);
  if (ndigits > 1) {
    out[1] = '.';
    copy_run(out + 2, buf.data() + 1, n - 1);
    fill_zeros(out + 1 + n, ndigits - n);
  }
  char* p = out + mantissa_len;
  *p++ = upper ? 'E' : 'e';
  if (x < 0) *p++ = '-';
  // The exponent's digits from the end, two at a time from the pair table.
  u32 v = ux;
  char* q = p + exp_len;
  while (v >= 100) {
    q -= 2;
    std::memcpy(q, fmt::num::DEC_DIGITS_LUT + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) std::memcpy(q - 2, fmt::num::DEC_DIGITS_LUT + 2 * v, 2);
  else q[-1] = char('0' + v);
  return out + len;
}

}  // namespace internal

}  // namespace zorv::flt2dec
