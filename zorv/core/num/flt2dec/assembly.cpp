#include "zorv/core/num/flt2dec/assembly.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec {

using internal::PartWriter;

namespace {

Part copy_text(const char* text, usize len) {
  return Part::Copy(Slice<const u8>(reinterpret_cast<const u8*>(text), len));
}

Part copy_digits(const u8* digits, usize n) { return Part::Copy(Slice<const u8>(digits, n)); }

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

}  // namespace zorv::flt2dec
