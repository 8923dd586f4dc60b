// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// The formatting engine: the text sink interface `Write`, the per-call `Formatter`
// with its flags, fill, alignment, width and precision, and `fmt::write`, which
// renders an `Arguments` record onto a sink.
//
// Every Display of the library ends in one of the two padding primitives:
// `Formatter::pad` for text and `Formatter::pad_integral` for numbers.
#pragma once

#include "zorv/core/fmt/arguments.hpp"
#include "zorv/core/result.hpp"

namespace zorv {
namespace flt2dec {
struct Formatted;
}
namespace fmt {

// The one failure of formatting: the sink failed, or a formatting operation did.
// Display: "an error occurred when formatting an argument"; Debug: "Error".
struct Error {
  friend constexpr bool operator==(Error, Error) { return true; }
};
using Result = zorv::Result<Unit, Error>;

class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;

// A text sink. `write_str` is required; `write_char` encodes the character as UTF-8
// and calls `write_str`; `write_fmt` renders a record onto this sink.
class ZORV_API Write {
 public:
  virtual Result write_str(Str s) = 0;
  virtual Result write_char(char32_t c);
  virtual Result write_fmt(const Arguments& args);

 protected:
  ~Write() = default;
};

// Renders `args` onto `sink`; the first failure stops everything and is returned.
ZORV_API Result write(Write& sink, const Arguments& args);

// The per-call formatting state handed to a formatting function: the options of the
// placeholder and the sink. A Formatter is itself a sink (writing to it is raw output
// to the underlying sink, untouched by the options), so it can be passed wherever a
// `Write` is expected.
class ZORV_API Formatter final : public Write {
 public:
  explicit Formatter(Write& buf) : buf_(&buf) {}
  Formatter(const Formatter&) = default;
  Formatter& operator=(const Formatter&) = default;
  ~Formatter() = default;

  // Writes `s` under precision (keeps at most that many characters) and
  // width/fill/alignment (default left). Widths count Unicode scalar values.
  Result pad(Str s);
  // Writes a number: the sign ('-' when !is_nonnegative, '+' with the sign-plus
  // flag), `prefix` when the alternate flag is set, `digits`, and padding (default
  // right; with the zero-pad flag, zeros between sign/prefix and digits).
  Result pad_integral(bool is_nonnegative, Str prefix, Str digits);
  // Writes a sign and a list of text pieces, padded as a whole.
  Result pad_formatted_parts(const flt2dec::Formatted& formatted);
  Result write_formatted_parts(const flt2dec::Formatted& formatted);

  // Raw output to the sink, untouched by the options.
  Result write_str(Str s) override { return buf_->write_str(s); }
  Result write_char(char32_t c) override { return buf_->write_char(c); }
  // Renders `args` onto the sink with a fresh formatter: the options do not apply.
  Result write_fmt(const Arguments& args) override { return write(*buf_, args); }

  // A formatter with all options of this one, writing to `buf`.
  Formatter wrap_buf(Write& buf) const {
    Formatter f(*this);
    f.buf_ = &buf;
    return f;
  }

  // The structured debug builders (zorv/core/fmt/builders.hpp).
  DebugStruct debug_struct(Str name);
  DebugTuple debug_tuple(Str name);
  DebugList debug_list();
  DebugSet debug_set();
  DebugMap debug_map();

  u32 flags() const { return flags_; }
  char32_t fill() const { return fill_; }
  Option<Alignment> align() const {
    if (align_ >= ALIGN_UNKNOWN) return None;
    return Some(Alignment(align_));
  }
  Option<usize> width() const { return width_; }
  Option<usize> precision() const { return precision_; }
  bool sign_plus() const { return flags_ & FLAG_SIGN_PLUS; }
  bool sign_minus() const { return flags_ & FLAG_SIGN_MINUS; }
  bool alternate() const { return flags_ & FLAG_ALTERNATE; }
  bool sign_aware_zero_pad() const { return flags_ & FLAG_SIGN_AWARE_ZERO_PAD; }
  bool debug_lower_hex() const { return flags_ & FLAG_DEBUG_LOWER_HEX; }
  bool debug_upper_hex() const { return flags_ & FLAG_DEBUG_UPPER_HEX; }

  // Direct access to the options, for formatting operations that adjust them
  // around a nested call (the pointer form, the debug builders) and for tests.
  void set_flags(u32 flags) { flags_ = flags; }
  void set_fill(char32_t fill) { fill_ = fill; }
  void set_align(u8 align) { align_ = align; }
  void set_width(Option<usize> width) { width_ = width; }
  void set_precision(Option<usize> precision) { precision_ = precision; }
  Write& buf() const { return *buf_; }

 private:
  friend Result write(Write& sink, const Arguments& args);
  friend struct FormatterAccess;
  // Writes `pad` fill characters split around the content by the alignment, the
  // content being written by the caller between `pre` and `post`.
  struct Padding {
    usize pre, post;
  };
  Padding padding(usize pad, Alignment default_align) const;
  Result write_fill(usize n);
  void reset() {
    flags_ = 0;
    fill_ = U' ';
    align_ = ALIGN_UNKNOWN;
    width_ = None;
    precision_ = None;
  }

  u32 flags_ = 0;
  char32_t fill_ = U' ';
  u8 align_ = ALIGN_UNKNOWN;
  Option<usize> width_;
  Option<usize> precision_;
  Write* buf_;
};

}  // namespace fmt
}  // namespace zorv
