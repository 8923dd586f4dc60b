// The pre-compiled format record that the formatting engine walks.
//
// A format string is translated at compile time (zorv/core/fmt/format_string.hpp)
// into `Arguments`: the literal `pieces` between placeholders, optionally one
// `ArgumentSpec` per placeholder, and the `ArgumentV1` values. Piece i is written
// before placeholder i; at most one trailing piece follows the last placeholder.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::fmt {

enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };
// The stored alignment value meaning "not specified".
inline constexpr u8 ALIGN_UNKNOWN = 3;

// Bits of the formatter's flag word.
inline constexpr u32 FLAG_SIGN_PLUS = 1u << 0;
inline constexpr u32 FLAG_SIGN_MINUS = 1u << 1;
inline constexpr u32 FLAG_ALTERNATE = 1u << 2;
inline constexpr u32 FLAG_SIGN_AWARE_ZERO_PAD = 1u << 3;
inline constexpr u32 FLAG_DEBUG_LOWER_HEX = 1u << 4;
inline constexpr u32 FLAG_DEBUG_UPPER_HEX = 1u << 5;

// A width or precision: a literal count, the count held by an argument, or none.
struct CountSpec {
  enum Tag : u8 { Literal = 0, FromArgument = 1, Unspecified = 2 };
  Tag tag = Unspecified;
  usize value = 0;  // the count (Literal) or the argument index (FromArgument)
};

// One placeholder with options.
struct ArgumentSpec {
  usize position = 0;  // index into `args`
  char32_t fill = U' ';
  u8 align = ALIGN_UNKNOWN;
  u32 flags = 0;
  CountSpec precision;
  CountSpec width;
};

// One formatting argument: the value's address and the function that formats it.
struct ArgumentV1 {
  const void* value;
  FmtFn formatter;

  static constexpr ArgumentV1 new_(const void* value, FmtFn formatter) { return {value, formatter}; }
  // A count argument (width or precision from `n$` or `*`).
  ZORV_API static ArgumentV1 from_usize(const usize* count);
  // The count, when this argument was made by `from_usize`.
  ZORV_API Option<usize> as_usize() const;
};

// The address of the marker function that tags count arguments. The function is
// never called for formatting; the engine only compares addresses with it.
ZORV_API extern const FmtFn USIZE_MARKER;

struct Arguments {
  Slice<const Str> pieces;
  const ArgumentSpec* specs;  // null: every placeholder uses default formatting, in order
  usize specs_len;
  Slice<const ArgumentV1> args;

  static constexpr Arguments new_v1(Slice<const Str> pieces, Slice<const ArgumentV1> args) {
    return {pieces, nullptr, 0, args};
  }
  static constexpr Arguments new_v1_formatted(Slice<const Str> pieces, Slice<const ArgumentV1> args,
                                              Slice<const ArgumentSpec> specs) {
    return {pieces, specs.data(), specs.len(), args};
  }
  // The text when the record is a plain literal (at most one piece, no arguments).
  constexpr Option<Str> as_str() const {
    if (args.len() != 0) return None;
    if (pieces.len() == 0) return Some(Str());
    if (pieces.len() == 1) return Some(pieces.get_unchecked(0));
    return None;
  }
};

}  // namespace zorv::fmt
