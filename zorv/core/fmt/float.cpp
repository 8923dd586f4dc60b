// The float formatting interfaces. Four separate entry points hold the digit
// buffers: the shortest ones a 17-byte buffer (and the direct writers' scratch),
// the exact ones a 1024-byte buffer (enough for every exact expansion of a 32- or
// 64-bit float, see flt2dec::estimate_max_buf_len), so that the common shortest path
// does not pay for the large one. They are kept out of line for the same reason.
#include "zorv/core/fmt/float.hpp"

#include <cstring>

#include "zorv/core/num/flt2dec/strategy/grisu.hpp"
#include "zorv/core/num/flt2dec/to_str.hpp"

namespace zorv::fmt::float_ {

namespace {

using flt2dec::Sign;

constexpr usize EXACT_BUF_LEN = 1024;

using flt2dec::Digits;
using flt2dec::Formatted;
using flt2dec::PartBuf;

// Without a width there is nothing to pad: a finite value's text is laid out at once
// (sign, digits, point, zeros, exponent) when it is at most TEXT_MAX bytes long, as
// nearly all are, straight into the room the sink lends or else into a stack buffer
// written with one call. Longer texts (long runs of zeros, big precisions), zeros
// (and values that round to zero at their precision), NaN, the infinities and padded
// texts go through the parts, which never materialise their zeros.
constexpr usize TEXT_MAX = 48;

// The direct writers reach up to SCRATCH bytes past the digits and past the text.
using flt2dec::internal::SCRATCH;
constexpr usize SHORTEST_BUF_LEN = flt2dec::MAX_SIG_DIGITS + SCRATCH;

// Writes the sign and the text that `layout(out, cap)` writes (one of the direct
// writers: it returns the text's end, or null when the text is longer than cap)
// straight into the sink's room when it lends TEXT_MAX bytes and the scratch (a
// room that can grow claims the text as one piece, as one write would), else
// through a stack buffer (left uninitialised) and one call; `parts()` gives the text
// as parts when it is longer. Inline, so the common case sets up no buffer.
template <class Layout, class Parts>
[[gnu::always_inline]] inline Result write_text(Formatter& f, Str sign, Layout layout, Parts parts) {
  fmt::internal::Room* const room = f.room();
  const bool in_room = room != nullptr && room->scratch() >= TEXT_MAX + SCRATCH;
  char stack[TEXT_MAX + SCRATCH];
  char* const out = in_room ? room->pos : stack;
  char* p = out;
  for (char c : sign) *p++ = c;  // "", "-" or "+"
  char* const end = layout(p, TEXT_MAX - sign.len());
  if (end == nullptr) return parts();
  const usize n = usize(end - out);
  if (in_room) [[likely]] {
    if (room->fits(n)) {
      room->pos = end;
      return Ok();
    }
    std::memcpy(stack, out, n);  // out of the room: the sink's write_str may move it
  }
  return f.write_str(Str(stack, n));
}

// The sign and the digits in positional notation with at least `frac_digits`
// fractional digits.
Result write_dec(Formatter& f, Str sign, const Digits& r, usize frac_digits) {
  return write_text(
      f, sign,
      [&](char* out, usize cap) { return flt2dec::internal::write_dec_str(r.digits, r.k, frac_digits, out, cap); },
      [&] {
        PartBuf<4> parts;
        return f.write_formatted_parts(
            Formatted{sign, flt2dec::digits_to_dec_str(r.digits, r.k, frac_digits, parts.slice())});
      });
}

// The sign and the digits in exponential notation with at least `min_ndigits`
// significant digits.
Result write_exp(Formatter& f, Str sign, const Digits& r, usize min_ndigits, bool upper) {
  return write_text(
      f, sign,
      [&](char* out, usize cap) {
        return flt2dec::internal::write_exp_str(r.digits, r.k, min_ndigits, upper, out, cap);
      },
      [&] {
        PartBuf<6> parts;
        return f.write_formatted_parts(
            Formatted{sign, flt2dec::digits_to_exp_str(r.digits, r.k, min_ndigits, upper, parts.slice())});
      });
}

// Each entry point below lays a finite value without a width out itself and leaves
// the rest to the flt2dec conversion and `pad_formatted_parts`.

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_exact(Formatter& f, F v, Sign sign, usize precision) {
  u8 buf[EXACT_BUF_LEN];
  const flt2dec::decoder::DecodeResult d = flt2dec::decoder::decode(v);
  if (f.width().is_none() && d.full.is_finite()) {
    if (Option<Digits> r = flt2dec::internal::exact_fixed_digits(d.full.finite(), precision, Slice<u8>(buf)))
      return write_dec(f, flt2dec::determine_sign(sign, d.full, d.negative), *r, precision);
  }
  PartBuf<4> parts;
  return f.pad_formatted_parts(flt2dec::to_exact_fixed_str(v, sign, precision, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  u8 buf[SHORTEST_BUF_LEN];
  const flt2dec::decoder::DecodeResult d = flt2dec::decoder::decode(v);
  if (f.width().is_none() && d.full.is_finite()) {
    const Digits r = flt2dec::strategy::grisu::format_shortest(d.full.finite(), Slice<u8>(buf, flt2dec::MAX_SIG_DIGITS));
    return write_dec(f, flt2dec::determine_sign(sign, d.full, d.negative), r, min_precision);
  }
  PartBuf<4> parts;
  return f.pad_formatted_parts(
      flt2dec::to_shortest_str(v, sign, min_precision, Slice<u8>(buf, flt2dec::MAX_SIG_DIGITS), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_exact(Formatter& f, F v, Sign sign, usize ndigits,
                                                           bool upper) {
  u8 buf[EXACT_BUF_LEN];
  const flt2dec::decoder::DecodeResult d = flt2dec::decoder::decode(v);
  if (f.width().is_none() && d.full.is_finite()) {
    const Digits r = flt2dec::internal::exact_exp_digits(d.full.finite(), ndigits, Slice<u8>(buf));
    return write_exp(f, flt2dec::determine_sign(sign, d.full, d.negative), r, ndigits, upper);
  }
  PartBuf<6> parts;
  return f.pad_formatted_parts(flt2dec::to_exact_exp_str(v, sign, ndigits, upper, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_shortest(Formatter& f, F v, Sign sign, bool upper) {
  u8 buf[SHORTEST_BUF_LEN];
  const flt2dec::decoder::DecodeResult d = flt2dec::decoder::decode(v);
  if (f.width().is_none() && d.full.is_finite()) {
    const Digits r = flt2dec::strategy::grisu::format_shortest(d.full.finite(), Slice<u8>(buf, flt2dec::MAX_SIG_DIGITS));
    return write_exp(f, flt2dec::determine_sign(sign, d.full, d.negative), r, 0, upper);
  }
  PartBuf<6> parts;
  return f.pad_formatted_parts(
      flt2dec::to_shortest_exp_str(v, sign, {i16(0), i16(0)}, upper, Slice<u8>(buf, flt2dec::MAX_SIG_DIGITS),
                                   parts.slice()));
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
