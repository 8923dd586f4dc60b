// The float formatting interfaces. Four separate entry points hold the digit
// buffers: the shortest ones a 17-byte buffer, the exact ones a 1024-byte buffer
// (enough for every exact expansion of a 32- or 64-bit float, see
// flt2dec::estimate_max_buf_len), so that the common shortest path does not pay for
// the large one. They are kept out of line for the same reason.
#include "zorv/core/fmt/float.hpp"

#include <cstring>

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/num/flt2dec/to_str.hpp"

namespace zorv::fmt::float_ {

namespace {

using flt2dec::Sign;

constexpr usize EXACT_BUF_LEN = 1024;

// Without a width there is nothing to pad, and a short result (most are) goes to
// the sink in one write instead of one per part, or straight into the room the
// sink lends. Longer ones (long runs of zeros,
// big precisions) keep the parts, which never materialise their zeros.
constexpr usize ONE_WRITE_MAX = 48;

// Copies n bytes (n <= ONE_WRITE_MAX) with fixed-size moves instead of a library
// call: 8-byte chunks, the last one overlapping its predecessor.
inline void copy_short(char* dst, const u8* src, usize n) {
  if (n < 8) {
    for (usize i = 0; i < n; ++i) dst[i] = char(src[i]);
    return;
  }
  for (usize i = 0; i + 8 < n; i += 8) std::memcpy(dst + i, src + i, 8);
  std::memcpy(dst + n - 8, src + n - 8, 8);
}

// Writes v in decimal so that it ends just before `end`, two digits at a time
// (fmt::num::write_u64 pads to twenty digits in front of `end`, over the text
// already there).
inline void put_num(u32 v, char* end) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, fmt::num::DEC_DIGITS_LUT + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    std::memcpy(end - 2, fmt::num::DEC_DIGITS_LUT + 2 * v, 2);
  } else {
    end[-1] = char('0' + v);
  }
}

// Writes the text of `formatted` at `out`, which has room for ONE_WRITE_MAX bytes;
// returns its end, or null (having written a prefix) when the text is longer.
char* flatten(const flt2dec::Formatted& formatted, char* out) {
  char* p = out;
  char* const end = out + ONE_WRITE_MAX;
  const Str sign = formatted.sign;
  if (sign.len() > ONE_WRITE_MAX) return nullptr;
  for (char c : sign) *p++ = c;
  for (const flt2dec::Part& part : formatted.parts) {
    const usize n = part.len();
    if (n > usize(end - p)) return nullptr;
    switch (part.kind()) {
      case flt2dec::Part::Kind::Zero:
        for (usize i = 0; i < n; ++i) p[i] = '0';
        break;
      case flt2dec::Part::Kind::Num:
        put_num(part.num(), p + n);
        break;
      case flt2dec::Part::Kind::Copy:
        copy_short(p, part.bytes().data(), n);
        break;
    }
    p += n;
  }
  return p;
}

Result write_parts(Formatter& f, const flt2dec::Formatted& formatted) {
  if (f.width().is_some()) return f.pad_formatted_parts(formatted);
  // Straight into the sink's room when it lends enough, else through one write.
  fmt::internal::Room* room = f.room();
  if (room != nullptr && room->len() >= ONE_WRITE_MAX) {
    if (char* p = flatten(formatted, room->pos)) {
      room->pos = p;
      return Ok();
    }
    return f.write_formatted_parts(formatted);
  }
  char out[ONE_WRITE_MAX];
  if (char* p = flatten(formatted, out)) return f.write_str(Str(out, usize(p - out)));
  return f.write_formatted_parts(formatted);
}

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_exact(Formatter& f, F v, Sign sign, usize precision) {
  u8 buf[EXACT_BUF_LEN];
  flt2dec::PartBuf<4> parts;
  return write_parts(f, flt2dec::to_exact_fixed_str(v, sign, precision, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_decimal_common_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  flt2dec::PartBuf<4> parts;
  return write_parts(f, flt2dec::to_shortest_str(v, sign, min_precision, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_exact(Formatter& f, F v, Sign sign, usize ndigits,
                                                           bool upper) {
  u8 buf[EXACT_BUF_LEN];
  flt2dec::PartBuf<6> parts;
  return write_parts(f, flt2dec::to_exact_exp_str(v, sign, ndigits, upper, Slice<u8>(buf), parts.slice()));
}

template <class F>
[[gnu::noinline]] Result float_to_exponential_common_shortest(Formatter& f, F v, Sign sign, bool upper) {
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  flt2dec::PartBuf<6> parts;
  return write_parts(f, 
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
