/*
 * Turns a float into a sign string and a list of text parts. Each public overload decodes its
 * argument and passes it to one of four internal routines, which check the part list, choose the
 * sign and answer NaN, infinity and zero directly. Only a finite nonzero value reaches a Grisu
 * digit generator, whose digits and decimal exponent k, read as 0.d1d2... * 10^k, then go to the
 * positional or exponential layout.
 */
#include "zorv/core/num/flt2dec/to_str.hpp"

#include "zorv/core/num/flt2dec/strategy/grisu.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::flt2dec {

using decoder::DecodeResult;
using decoder::FullDecoded;

usize estimate_max_buf_len(i16 exp) {
  const i32 e = exp;
  // The factor takes the sign of the exponent, so the shifted number is never negative and the
  // cast keeps its value. For exp = 100 the result is 21 + (500 >> 4) = 52, for exp = -100 it is
  // 21 + (1200 >> 4) = 96.
  return 21 + (usize(e < 0 ? -12 * e : 5 * e) >> 4);
}

using internal::PartWriter;

Digits internal::exact_exp_digits(const decoder::Decoded& d, usize ndigits, Slice<u8> buf) {
  const usize maxlen = estimate_max_buf_len(d.exp);
  // Either condition makes the buffer at least min(ndigits, maxlen) long, so the slice passed on
  // below stays inside it.
  ZORV_ASSERT(buf.len() >= ndigits || buf.len() >= maxlen);
  // Digits past maxlen are known zeros; the layout adds them as a run.
  const usize trunc = ndigits < maxlen ? ndigits : maxlen;
  // The slice length sets how many digits are produced, as INT16_MIN turns the positional limit
  // off. ndigits must be above 0, because the generator requires a nonempty buffer.
  return strategy::grisu::format_exact(d, Slice<u8>(buf.data(), trunc), INT16_MIN);
}

Option<Digits> internal::exact_fixed_digits(const decoder::Decoded& d, usize frac_digits, Slice<u8> buf) {
  const usize maxlen = estimate_max_buf_len(d.exp);
  ZORV_ASSERT(buf.len() >= maxlen);
  // No digit below 10^limit. Beyond 32767 fractional digits the value's own
  // expansion ends first (maxlen digits are all there is), so the smallest limit
  // serves.
  const i16 limit = frac_digits < 0x8000 ? i16(-i32(frac_digits)) : i16(INT16_MIN);
  Digits r = strategy::grisu::format_exact(d, Slice<u8>(buf.data(), maxlen), limit);
  // Here no digit was kept. With one fractional digit the limit is -1: 0.04 has k = -1 and gives
  // None, while 0.06 rounds up, which raises k to 0 and leaves the digit 1, that is 0.1.
  if (r.k <= limit) return None;
  return Some(r);
}

namespace {

// The array bound counts the terminating NUL, so each overload passes one byte less than its
// bound.
Part text(const char (&s)[2]) { return Part::Copy(Slice<const u8>(reinterpret_cast<const u8*>(s), 1)); }
Part text(const char (&s)[3]) { return Part::Copy(Slice<const u8>(reinterpret_cast<const u8*>(s), 2)); }
Part text(const char (&s)[4]) { return Part::Copy(Slice<const u8>(reinterpret_cast<const u8*>(s), 3)); }

// The parts of NaN and the infinities, the same in every form; None for the other
// classes.
Option<Slice<const Part>> non_finite(const FullDecoded& full, Slice<Part> parts) {
  switch (full.kind()) {
    case FullDecoded::Kind::Nan:
      return Some(PartWriter(parts).push(text("NaN")).done());
    case FullDecoded::Kind::Infinite:
      return Some(PartWriter(parts).push(text("inf")).done());
    case FullDecoded::Kind::Zero:
    case FullDecoded::Kind::Finite:
      break;
  }
  return None;
}

// Zero in positional notation: "0", or "0." and frac_digits zeros.
Slice<const Part> zero_dec(usize frac_digits, Slice<Part> parts) {
  PartWriter out(parts);
  if (frac_digits > 0) return out.push(text("0.")).push(Part::Zero(frac_digits)).done();
  return out.push(text("0")).done();
}

Formatted shortest_str(const DecodeResult& d, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  ZORV_ASSERT(parts.len() >= 4);
  ZORV_ASSERT(buf.len() >= MAX_SIG_DIGITS);
  Str s = determine_sign(sign, d.full, d.negative);
  if (Option<Slice<const Part>> p = non_finite(d.full, parts)) return Formatted{s, *p};
  // Zero has to leave before the digit generator, which requires a positive mantissa.
  if (d.full.kind() == FullDecoded::Kind::Zero) return Formatted{s, zero_dec(frac_digits, parts)};
  Digits r = strategy::grisu::format_shortest(d.full.finite(), buf);
  return Formatted{s, digits_to_dec_str(r.digits, r.k, frac_digits, parts)};
}

Formatted shortest_exp_str(const DecodeResult& d, Sign sign, std::pair<i16, i16> dec_bounds, bool upper,
                           Slice<u8> buf, Slice<Part> parts) {
  ZORV_ASSERT(parts.len() >= 6);
  ZORV_ASSERT(buf.len() >= MAX_SIG_DIGITS);
  ZORV_ASSERT(dec_bounds.first <= dec_bounds.second, "assertion failed: dec_bounds.0 <= dec_bounds.1");
  Str s = determine_sign(sign, d.full, d.negative);
  if (Option<Slice<const Part>> p = non_finite(d.full, parts)) return Formatted{s, *p};
  if (d.full.kind() == FullDecoded::Kind::Zero) {
    PartWriter out(parts);
    // Zero counts as having visible exponent 0 and gets the same half-open test as finite values
    // below.
    if (dec_bounds.first <= 0 && 0 < dec_bounds.second) return Formatted{s, out.push(text("0")).done()};
    return Formatted{s, out.push(upper ? text("0E0") : text("0e0")).done()};
  }
  Digits r = strategy::grisu::format_shortest(d.full.finite(), buf);
  // The visible exponent is one less than k, since k places the point before the first digit.
  // 1234.5 has digits 12345 and k = 4, so x = 3: bounds (0, 4) print it positionally, bounds (0,
  // 3) as 1.2345e3.
  const i32 x = i32(r.k) - 1;
  if (dec_bounds.first <= x && x < dec_bounds.second)
    return Formatted{s, digits_to_dec_str(r.digits, r.k, 0, parts)};
  return Formatted{s, digits_to_exp_str(r.digits, r.k, 0, upper, parts)};
}

Formatted exact_exp_str(const DecodeResult& d, Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                        Slice<Part> parts) {
  ZORV_ASSERT(parts.len() >= 6);
  ZORV_ASSERT(ndigits > 0);
  Str s = determine_sign(sign, d.full, d.negative);
  if (Option<Slice<const Part>> p = non_finite(d.full, parts)) return Formatted{s, *p};
  if (d.full.kind() == FullDecoded::Kind::Zero) {
    PartWriter out(parts);
    if (ndigits > 1) {
      // The leading 0 counts as one of the ndigits, so 3 digits give "0.", a run of two zeros and
      // "e0".
      out.push(text("0.")).push(Part::Zero(ndigits - 1)).push(upper ? text("E0") : text("e0"));
      return Formatted{s, out.done()};
    }
    return Formatted{s, out.push(upper ? text("0E0") : text("0e0")).done()};
  }
  Digits r = internal::exact_exp_digits(d.full.finite(), ndigits, buf);
  // ndigits is passed again because r may hold fewer digits, and the layout fills the difference
  // with zeros.
  return Formatted{s, digits_to_exp_str(r.digits, r.k, ndigits, upper, parts)};
}

Formatted exact_fixed_str(const DecodeResult& d, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  ZORV_ASSERT(parts.len() >= 4);
  Str s = determine_sign(sign, d.full, d.negative);
  if (Option<Slice<const Part>> p = non_finite(d.full, parts)) return Formatted{s, *p};
  if (d.full.kind() == FullDecoded::Kind::Zero) return Formatted{s, zero_dec(frac_digits, parts)};
  // The buffer length is checked inside this call, so NaN, infinities and zero are formatted
  // whatever the buffer's size.
  Option<Digits> r = internal::exact_fixed_digits(d.full.finite(), frac_digits, buf);
  // Rounds to zero at this precision: print zero, with the value's sign.
  if (r.is_none()) return Formatted{s, zero_dec(frac_digits, parts)};
  return Formatted{s, digits_to_dec_str(r->digits, r->k, frac_digits, parts)};
}

}  // namespace

Formatted to_shortest_str(double v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return shortest_str(decoder::decode(v), sign, frac_digits, buf, parts);
}
// The float is decoded at its own width instead of being widened first, so 0.1f gives "0.1" and
// not the longer digits that a double of the same value needs.
Formatted to_shortest_str(float v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return shortest_str(decoder::decode(v), sign, frac_digits, buf, parts);
}

Formatted to_shortest_exp_str(double v, Sign sign, std::pair<i16, i16> dec_bounds, bool upper, Slice<u8> buf,
                              Slice<Part> parts) {
  return shortest_exp_str(decoder::decode(v), sign, dec_bounds, upper, buf, parts);
}
Formatted to_shortest_exp_str(float v, Sign sign, std::pair<i16, i16> dec_bounds, bool upper, Slice<u8> buf,
                              Slice<Part> parts) {
  return shortest_exp_str(decoder::decode(v), sign, dec_bounds, upper, buf, parts);
}

Formatted to_exact_exp_str(double v, Sign sign, usize ndigits, bool upper, Slice<u8> buf, Slice<Part> parts) {
  return exact_exp_str(decoder::decode(v), sign, ndigits, upper, buf, parts);
}
Formatted to_exact_exp_str(float v, Sign sign, usize ndigits, bool upper, Slice<u8> buf, Slice<Part> parts) {
  return exact_exp_str(decoder::decode(v), sign, ndigits, upper, buf, parts);
}

Formatted to_exact_fixed_str(double v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return exact_fixed_str(decoder::decode(v), sign, frac_digits, buf, parts);
}
Formatted to_exact_fixed_str(float v, Sign sign, usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  return exact_fixed_str(decoder::decode(v), sign, frac_digits, buf, parts);
}

}  // namespace zorv::flt2dec
