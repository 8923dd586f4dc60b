// The text grammar of decimal floats and its parser.
//
// After `extract_sign` (zorv/core/num/dec2flt/dec2flt.hpp) has removed at most one sign,
// `parse_decimal` splits the rest into its digit runs and exponent without
// converting anything:
//
//     digits* [ '.' digits* ] [ ('e' | 'E') ['+' | '-'] digits+ ]
//
// with at least one digit before or after the point, no white space, and nothing
// before or after. "1.5e-3" is Valid { integral "1", fractional "5", exp -3 }.
// Exponents of 18 or more significant digits short-cut to infinity or zero.
// The parser knows no special names ("inf", "nan"): those are the driver's.
#pragma once

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::num::dec2flt::parse {

enum class Sign : u8 { Positive, Negative };

// The value integral.fractional * 10^exp. Both runs are views of the parsed text and
// hold only ASCII digits; leading zeros of `integral` and trailing zeros of
// `fractional` are kept.
struct ZORV_API Decimal {
  Slice<const u8> integral;
  Slice<const u8> fractional;
  i64 exp;

  // Equal when both digit runs have the same bytes and the exponents are equal.
  friend bool operator==(const Decimal& a, const Decimal& b);
  // "Decimal { integral: [49], fractional: [53], exp: -3 }" (the runs as byte lists).
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// What `parse_decimal` found.
class ZORV_API ParseResult {
 public:
  enum class Kind : u8 { Valid, ShortcutToInf, ShortcutToZero, Invalid };

  static constexpr ParseResult Valid(const Decimal& d) { return ParseResult(Kind::Valid, d); }
  static constexpr ParseResult ShortcutToInf() { return ParseResult(Kind::ShortcutToInf, {}); }
  static constexpr ParseResult ShortcutToZero() { return ParseResult(Kind::ShortcutToZero, {}); }
  static constexpr ParseResult Invalid() { return ParseResult(Kind::Invalid, {}); }

  constexpr Kind kind() const { return kind_; }
  // The decimal of a `Valid` result (empty runs and exponent 0 otherwise).
  constexpr const Decimal& decimal() const { return decimal_; }

  friend bool operator==(const ParseResult& a, const ParseResult& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::Valid || a.decimal_ == b.decimal_);
  }
  // "Valid(Decimal { .. })", "ShortcutToInf", "ShortcutToZero" or "Invalid".
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr ParseResult(Kind k, const Decimal& d) : kind_(k), decimal_(d) {}
  Kind kind_;
  Decimal decimal_;
};

// Parses `s` (the text after the sign) by the grammar above. An empty text, a
// text without digits around the point, an exponent without digits or with other
// characters, and any character outside the grammar give `Invalid`.
ZORV_API ParseResult parse_decimal(Str s);

// The exponent part: `rest` is the text after 'e'/'E'. An optional sign ('-'
// negative), then one or more digits and nothing else, or `Invalid`. Leading zeros
// are skipped; 18 or more remaining digits give `ShortcutToInf` (positive) or
// `ShortcutToZero` (negative) whatever the mantissa is; otherwise
// `Valid`(integral, fractional, the exponent).
ZORV_API ParseResult parse_exp(Slice<const u8> integral, Slice<const u8> fractional, Str rest);

}  // namespace zorv::num::dec2flt::parse

namespace zorv::fmt {
template <>
struct Debug<::zorv::num::dec2flt::parse::Sign> {
  static Result fmt(::zorv::num::dec2flt::parse::Sign s, Formatter& f) {
    return f.write_str(s == ::zorv::num::dec2flt::parse::Sign::Positive ? "Positive" : "Negative");
  }
};
}  // namespace zorv::fmt
