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

namespace internal {
// One argument type's formatting functions by interface (null where the type lacks
// one) and, for integers, its count reader (null otherwise). A compiled record points
// to a static table of these, one entry per argument.
struct ArgFns {
  FmtFn fns[9];
  usize (*count)(const void*);
};
}  // namespace internal

// A formatting record in one of two forms:
// - compiled (what the front doors make): the checked format string itself, read in
//   place by the engine, a static table of the arguments' formatting functions and
//   the arguments' addresses. Three words; nothing of the string is copied.
// - by parts (made by hand with `new_v1` / `new_v1_formatted`): pieces, optional
//   specs, and the arguments with their functions.
struct Arguments {
 public:
  static constexpr Arguments new_v1(Slice<const Str> pieces, Slice<const ArgumentV1> args) {
    return Arguments(Parts{pieces.data(), pieces.len(), nullptr, 0, args.data(), args.len()});
  }
  static constexpr Arguments new_v1_formatted(Slice<const Str> pieces, Slice<const ArgumentV1> args,
                                              Slice<const ArgumentSpec> specs) {
    return Arguments(Parts{pieces.data(), pieces.len(), specs.data(), specs.len(), args.data(), args.len()});
  }
  // A compiled record: `format` is a format string that the compile-time parser
  // accepted (NUL-terminated), `fns` the table of its argument types (null without
  // arguments), `argv` the arguments' addresses. With `newline`, a "\n" follows.
  [[gnu::always_inline]] static Arguments compiled(const char* format, const internal::ArgFns* fns,
                                                   const void* const* argv, bool newline = false) {
    return Arguments(format, fns, argv, newline);
  }

  // The text when the record is a plain literal (no arguments, no braces, or a single
  // piece), without copying.
  constexpr Option<Str> as_str() const {
    if (format_ == nullptr) {
      if (parts_.nargs != 0) return None;
      if (parts_.npieces == 0) return Some(Str());
      if (parts_.npieces == 1) return Some(parts_.pieces[0]);
      return None;
    }
    if (c_.tagged_fns & NEWLINE) return None;
    usize n = 0;
    for (; format_[n] != '\0'; ++n)
      if (format_[n] == '{' || format_[n] == '}') return None;
    return Some(Str(format_, n));
  }

  // The by-parts form's fields (empty for a compiled record).
  constexpr bool is_compiled() const { return format_ != nullptr; }
  constexpr Slice<const Str> pieces() const {
    return format_ ? Slice<const Str>() : Slice<const Str>(parts_.pieces, parts_.npieces);
  }
  constexpr Slice<const ArgumentV1> args() const {
    return format_ ? Slice<const ArgumentV1>() : Slice<const ArgumentV1>(parts_.args, parts_.nargs);
  }
  constexpr const ArgumentSpec* specs() const { return format_ ? nullptr : parts_.specs; }
  constexpr usize specs_len() const { return format_ ? 0 : parts_.nspecs; }
  // The compiled form's fields.
  const char* format() const { return format_; }
  const internal::ArgFns* fns() const {
    return reinterpret_cast<const internal::ArgFns*>(c_.tagged_fns & ~NEWLINE);
  }
  const void* const* argv() const { return c_.argv; }
  bool newline() const { return c_.tagged_fns & NEWLINE; }

 private:
  struct Parts {
    const Str* pieces;
    usize npieces;
    const ArgumentSpec* specs;
    usize nspecs;
    const ArgumentV1* args;
    usize nargs;
  };
  struct Compiled {
    usize tagged_fns;
    const void* const* argv;
  };
  static constexpr usize NEWLINE = 1;  // the low bit of the table's address (aligned to 8)

  constexpr explicit Arguments(const Parts& parts) : format_(nullptr), parts_(parts) {}
  [[gnu::always_inline]] Arguments(const char* format, const internal::ArgFns* fns, const void* const* argv,
                                   bool newline)
      : format_(format), c_{reinterpret_cast<usize>(fns) | (newline ? NEWLINE : 0), argv} {}

  // Only the members of the form in use are written: a compiled record is three
  // stores.
  const char* format_;
  union {
    Parts parts_;
    Compiled c_;
  };
};

}  // namespace zorv::fmt
