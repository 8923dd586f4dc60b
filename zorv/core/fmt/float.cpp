// The float formatting interfaces. Four separate entry points hold the digit
// buffers: the shortest ones a 17-byte buffer, the exact ones a 1024-byte buffer
// (enough for every exact expansion of a 32- or 64-bit float, see
// flt2dec::estimate_max_buf_len), so that the common shortest path does not pay for
// the large one. They are kept out of line for the same reason.
#include "zorv/core/fmt/float.hpp"

#include "zorv/core/num/flt2dec/to_str.hpp"

namespace zorv::fmt::float_ {

namespace {

using flt2dec::Sign;

constexpr usize EXACT_BUF_LEN = 1024;

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_exact(Formatter& f, F v, Sign sign, usize precision) {
  u8 buf[EXACT_BUF_LEN];
  flt2dec::PartBuf<4> parts;
  return f.pad_formatted_parts(flt2dec::to_exact_fixed_str(v, sign, precision, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  flt2dec::PartBuf<4> parts;
  return f.pad_formatted_parts(flt2dec::to_shortest_str(v, sign, min_precision, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_exact(Formatter& f, F v, Sign sign, usize ndigits,
                                                           bool upper) {
  u8 buf[EXACT_BUF_LEN];
  flt2dec::PartBuf<6> parts;
  return f.pad_formatted_parts(flt2dec::to_exact_exp_str(v, sign, ndigits, upper, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_shortest(Formatter& f, F v, Sign sign, bool upper) {
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  flt2dec::PartBuf<6> parts;
  return f.pad_formatted_parts(
      flt2dec::to_shortest_exp_str(v, sign, {i16(0), i16(0)}, upper, Slice<u8>(buf), parts.slice()));
}

template <class F>
Result float_to_decimal_display(F v, Formatter& f) {
  const Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
  if (Option<usize> p = f.precision()) return float_to_decimal_common_exact(f, v, sign, *p);
  return float_to_decimal_common_shortest(f, v, sign, 0);
}

template <class F>
Result float_to_decimal_debug(F v, Formatter& f) {
  const Sign sign = f.sign_plus() ? Sign::MinusPlusRaw : Sign::MinusRaw;
  if (Option<usize> p = f.precision()) return float_to_decimal_common_exact(f, v, sign, *p);
  // At least one fractional digit, so that the text reads as a float.
  return float_to_decimal_common_shortest(f, v, sign, 1);
}

template <class F>
Result float_to_exponential(F v, Formatter& f, bool upper) {
  const Sign sign = f.sign_plus() ? Sign::MinusPlus : Sign::Minus;
  if (Option<usize> p = f.precision()) {
    // p fractional digits are p + 1 significant ones; a precision of usize's
    // maximum asks for no fewer digits than its neighbour does.
    const usize ndigits = *p + 1 != 0 ? *p + 1 : *p;
    return float_to_exponential_common_exact(f, v, sign, ndigits, upper);
  }
  return float_to_exponential_common_shortest(f, v, sign, upper);
}

}  // namespace

Result display(double v, Formatter& f) { return float_to_decimal_display(v, f); }
Result display(float v, Formatter& f) { return float_to_decimal_display(v, f); }
Result debug(double v, Formatter& f) { return float_to_decimal_debug(v, f); }
Result debug(float v, Formatter& f) { return float_to_decimal_debug(v, f); }
Result lower_exp(double v, Formatter& f) { return float_to_exponential(v, f, false); }
Result lower_exp(float v, Formatter& f) { return float_to_exponential(v, f, false); }
Result upper_exp(double v, Formatter& f) { return float_to_exponential(v, f, true); }
Result upper_exp(float v, Formatter& f) { return float_to_exponential(v, f, true); }

}  // namespace zorv::fmt::float_
