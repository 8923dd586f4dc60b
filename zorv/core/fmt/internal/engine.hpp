// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// The formatting engine: the text sink interface `Write`, the per-call `Formatter`
// with its flags, fill, alignment, width and precision, and `fmt::write`, which
// renders an `Arguments` record onto a sink. A sink may lend the engine its spare
// bytes (`internal::Room`; the library's string sinks do), which the formatter then
// fills inline instead of calling `write_str` per piece.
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

namespace internal {
// Spare bytes that a sink lends to the engine, so that text and digits are appended
// inline instead of through a virtual call per piece (the library's own string sinks
// do). Bytes written at `pos` (moving it on) up to `end` are output, in order with
// what the sink's `write_str` receives: that one appends after `pos` and may move the
// room. Bytes from `pos` to `limit` (at or past `end`) are scratch, so a writer may
// fill more than it claims.
//
// `end - base` is the capacity of the string the room belongs to. A sink that stages
// the string in a fixed buffer (`zorv::format`) lends the whole buffer as `limit`, and
// the room grows `end` inline as appending would grow the string's capacity; a sink
// with no such spare bytes sets `limit` to `end`, and a room whose end is its limit
// never grows.
struct Room {
  char* pos;
  char* end;
  char* base;
  char* limit;
  usize len() const { return usize(end - pos); }
  // Scratch bytes from `pos`: what a writer may fill before it claims a part.
  usize scratch() const { return usize(limit - pos); }
  // The capacity a string of capacity `cap` grows to when it must hold `required`
  // bytes: double, at least `required`, at least 8 (the byte vectors' growth policy,
  // which zorv/alloc/fmt.cpp checks this against).
  static constexpr usize grown_capacity(usize cap, usize required) {
    usize out = cap * 2 > required ? cap * 2 : required;
    return out < 8 ? 8 : out;
  }
  // Whether `n` more bytes fit at `pos`, growing `end` as the string's capacity would
  // grow when that stays within `limit`. False: the sink's `write_str` must take them.
  bool fits(usize n) {
    if (n <= len()) return true;
    const usize cap = grown_capacity(usize(end - base), usize(pos - base) + n);
    if (cap > usize(limit - base)) return false;
    end = base + cap;
    return true;
  }
  // Appends `s`, which fits (`s.len() <= len()`). Most pieces are short (literal text
  // between placeholders, digit runs, fill), and a call into the C library costs more
  // than they do: up to 32 bytes are copied as two loads and two stores that overlap
  // in the middle. (Where the text is a small array, GCC still sees the branches for
  // longer texts and warns of reads past it that the length checks rule out.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  void push(Str s) {
    const char* from = s.data();
    const usize n = s.len();
    if (n > 32) {
      std::memcpy(pos, from, n);
    } else if (n > 16) {
      char head[16], tail[16];
      std::memcpy(head, from, 16);
      std::memcpy(tail, from + n - 16, 16);
      std::memcpy(pos, head, 16);
      std::memcpy(pos + n - 16, tail, 16);
    } else if (n >= 8) {
      u64 head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(pos, &head, 8);
      std::memcpy(pos + n - 8, &tail, 8);
    } else if (n >= 4) {
      u32 head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(pos, &head, 4);
      std::memcpy(pos + n - 4, &tail, 4);
    } else if (n != 0) {
      pos[0] = from[0];
      pos[n / 2] = from[n / 2];
      pos[n - 1] = from[n - 1];
    }
    pos += n;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
};
// `write` onto a sink that lends `room` (or none, when null).
ZORV_API Result write_with_room(Write& sink, Room* room, const Arguments& args);
}  // namespace internal

// The per-call formatting state handed to a formatting function: the options of the
// placeholder and the sink. A Formatter is itself a sink (writing to it is raw output
// to the underlying sink, untouched by the options), so it can be passed wherever a
// `Write` is expected.
class ZORV_API Formatter final : public Write {
 public:
  explicit Formatter(Write& buf) : buf_(&buf) {}
  // A formatter on a sink that lends `room`.
  Formatter(Write& buf, internal::Room* room) : buf_(&buf), room_(room) {}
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
  Result write_str(Str s) override { return put(s); }
  Result write_char(char32_t c) override { return buf_->write_char(c); }
  // Renders `args` onto the sink with a fresh formatter: the options do not apply.
  Result write_fmt(const Arguments& args) override { return internal::write_with_room(*buf_, room_, args); }

  // A formatter with all options of this one, writing to `buf`.
  Formatter wrap_buf(Write& buf) const {
    Formatter f(*this);
    f.buf_ = &buf;
    f.room_ = nullptr;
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
  // The room the sink lends, or null: for writers that make their bytes in place.
  internal::Room* room() const { return room_; }

 private:
  friend Result internal::write_with_room(Write& sink, internal::Room* room, const Arguments& args);
  friend struct FormatterAccess;
  // Writes `pad` fill characters split around the content by the alignment, the
  // content being written by the caller between `pre` and `post`.
  struct Padding {
    usize pre, post;
  };
  Padding padding(usize pad, Alignment default_align) const;
  // Raw output: into the room when it fits, else to the sink.
  Result put(Str s) {
    if (room_ != nullptr && room_->fits(s.len())) {
      room_->push(s);
      return Ok();
    }
    return buf_->write_str(s);
  }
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
  internal::Room* room_ = nullptr;
};

}  // namespace fmt
}  // namespace zorv
