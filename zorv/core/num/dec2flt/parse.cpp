/*
 * Gives the inline decimal-float grammar its callable entry points, and its results equality and
 * debug text. Both parsers pass their text on as a begin and end pointer, so the digit runs in a
 * result still point into the caller's text and must not outlive it.
 */
#include "zorv/core/num/dec2flt/parse.hpp"

#include <cstring>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/num/dec2flt/parse_impl.hpp"

namespace zorv::num::dec2flt::parse {

namespace {
bool same_bytes(Slice<const u8> a, Slice<const u8> b) {
  // The length test keeps memcmp away from the data pointer of an empty run, such as the
  // default-built fractional run of "12".
  return a.len() == b.len() && (a.len() == 0 || std::memcmp(a.data(), b.data(), a.len()) == 0);
}
// A digit run in the form of a byte list: "[49, 50]".
struct ByteList {
  Slice<const u8> bytes;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_list().entries(bytes).finish();
  }
};
}  // namespace

bool operator==(const Decimal& a, const Decimal& b) {
  // This compares spelling, not value: "1.5" and "1.50" differ because their fractional runs do.
  return a.exp == b.exp && same_bytes(a.integral, b.integral) && same_bytes(a.fractional, b.fractional);
}

fmt::Result Decimal::fmt_debug(fmt::Formatter& f) const {
  const ByteList i{integral}, fr{fractional};
  return f.debug_struct("Decimal").field("integral", i).field("fractional", fr).field("exp", exp).finish();
}

fmt::Result ParseResult::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Valid: return f.debug_tuple("Valid").field(decimal_).finish();
    case Kind::ShortcutToInf: return f.write_str("ShortcutToInf");
    case Kind::ShortcutToZero: return f.write_str("ShortcutToZero");
    case Kind::Invalid: break;
  }
  return f.write_str("Invalid");
}

ParseResult parse_decimal(Str s) { return internal::parse_decimal(s.bytes(), s.bytes() + s.len()); }

ParseResult parse_exp(Slice<const u8> integral, Slice<const u8> fractional, Str rest) {
  return internal::parse_exp(integral, fractional, rest.bytes(), rest.bytes() + rest.len());
}

}  // namespace zorv::num::dec2flt::parse
