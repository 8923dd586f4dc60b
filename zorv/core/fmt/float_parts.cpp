// Writing a `flt2dec::Formatted` number: the sign and its pieces, padded as a
// whole. Used by the float conversions and the exponent forms of integers.
#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/num/flt2dec/formatted.hpp"

namespace zorv::fmt {

namespace {
// Long runs of zeros go out in pieces of this constant.
constexpr char ZEROES[] = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr usize ZEROES_LEN = sizeof ZEROES - 1;
static_assert(ZEROES_LEN == 64);
}  // namespace

Result Formatter::pad_formatted_parts(const flt2dec::Formatted& formatted) {
  if (width_.is_none()) return write_formatted_parts(formatted);

  usize width = *width_;
  flt2dec::Formatted copy = formatted;
  const char32_t old_fill = fill_;
  const u8 old_align = align_;
  Result r = [&]() -> Result {
    if (sign_aware_zero_pad()) {
      // The sign goes before the zeros: write it now and pad the rest.
      Str sign = copy.sign;
      if (!sign.is_empty()) ZORV_TRY(put(sign));
      copy.sign = "";
      width = width > sign.len() ? width - sign.len() : 0;
      fill_ = U'0';
      align_ = u8(Alignment::Right);
    }
    usize len = copy.len();
    if (width <= len) return write_formatted_parts(copy);
    Padding p = padding(width - len, Alignment::Right);
    ZORV_TRY(write_fill(p.pre));
    ZORV_TRY(write_formatted_parts(copy));
    return write_fill(p.post);
  }();
  fill_ = old_fill;
  align_ = old_align;
  return r;
}

Result Formatter::write_formatted_parts(const flt2dec::Formatted& formatted) {
  if (!formatted.sign.is_empty()) ZORV_TRY(put(formatted.sign));
  for (const flt2dec::Part& part : formatted.parts) {
    switch (part.kind()) {
      case flt2dec::Part::Kind::Zero: {
        usize n = part.zeros();
        while (n > ZEROES_LEN) {
          ZORV_TRY(put(Str(ZEROES, ZEROES_LEN)));
          n -= ZEROES_LEN;
        }
        if (n > 0) ZORV_TRY(put(Str(ZEROES, n)));
        break;
      }
      case flt2dec::Part::Kind::Num: {
        char digits[5];
        u8* out = reinterpret_cast<u8*>(digits);
        usize n = *part.write(Slice<u8>(out, sizeof digits));
        ZORV_TRY(put(Str(digits, n)));
        break;
      }
      case flt2dec::Part::Kind::Copy: {
        Slice<const u8> b = part.bytes();
        ZORV_TRY(put(Str(reinterpret_cast<const char*>(b.data()), b.len())));
        break;
      }
    }
  }
  return Ok();
}

}  // namespace zorv::fmt
