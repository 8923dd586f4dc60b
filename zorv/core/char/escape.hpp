// The escaped forms of a character, as iterators over the characters of the escape
// (each also prints them all with Display, from wherever the iterator stands):
//
//   char_::escape_unicode(c)   "\u{" + lower-case hex digits without leading zeros
//                              + "}": 'é' -> \u{e9}, U+0000 -> \u{0}
//   char_::escape_default(c)   \t \r \n, a backslash before \ ' ", the printable
//                              ASCII U+0020-U+007E as themselves, else escape_unicode
//   char_::escape_debug(c)     as escape_default for \t \r \n \ ' "; then
//                              Grapheme_Extend characters (combining marks) as
//                              escape_unicode, printable characters as themselves,
//                              the rest as escape_unicode
//
// Every escape is at most 10 characters ("\u{10ffff}"); nothing allocates. The
// debug forms of strings and characters ("{:?}") are built from `escape_debug`.
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/str/iter_range.hpp"

namespace zorv::char_ {

// The longest escape, in bytes.
inline constexpr usize MAX_ESCAPE_LEN = 10;

// Where an `EscapeUnicode` stands: what it yields next.
enum class EscapeUnicodeState : u8 { Done, RightBrace, Value, LeftBrace, Type, Backslash };

class ZORV_API EscapeUnicode : public zorv::internal::NextRange<EscapeUnicode, char32_t> {
 public:
  explicit constexpr EscapeUnicode(char32_t c)
      : c_(c), state_(EscapeUnicodeState::Backslash), hex_digit_idx_(u8((31 - __builtin_clz(u32(c) | 1)) / 4)) {}

  constexpr Option<char32_t> next() {
    using S = EscapeUnicodeState;
    switch (state_) {
      case S::Backslash: state_ = S::Type; return Some(U'\\');
      case S::Type: state_ = S::LeftBrace; return Some(U'u');
      case S::LeftBrace: state_ = S::Value; return Some(U'{');
      case S::Value: {
        char32_t digit = U"0123456789abcdef"[(u32(c_) >> (4 * hex_digit_idx_)) & 0xF];
        if (hex_digit_idx_ == 0) state_ = S::RightBrace;
        else --hex_digit_idx_;
        return Some(digit);
      }
      case S::RightBrace: state_ = S::Done; return Some(U'}');
      case S::Done: return None;
    }
    return None;
  }
  // The number of characters still to come.
  constexpr usize len() const {
    using S = EscapeUnicodeState;
    switch (state_) {
      case S::Done: return 0;
      case S::RightBrace: return 1;
      case S::Value: return hex_digit_idx_ + 2u;
      case S::LeftBrace: return hex_digit_idx_ + 3u;
      case S::Type: return hex_digit_idx_ + 4u;
      case S::Backslash: return hex_digit_idx_ + 5u;
    }
    return 0;
  }
  // Writes the characters still to come as UTF-8 into `out` (room for
  // MAX_ESCAPE_LEN bytes); returns the byte count.
  usize encode_remaining(char* out) const;
  fmt::Result fmt_display(fmt::Formatter& f) const;

 private:
  char32_t c_;
  EscapeUnicodeState state_;
  u8 hex_digit_idx_;  // the hexadecimal digit yielded next, counted from the least significant
};

// Where an `EscapeDefault` stands: finished, the character itself to come, a
// backslash and then the character to come, or a Unicode escape in progress.
enum class EscapeDefaultState : u8 { Done, Char, Backslash, Unicode };

class ZORV_API EscapeDefault : public zorv::internal::NextRange<EscapeDefault, char32_t> {
 public:
  // An escape with nothing (left) to yield.
  constexpr EscapeDefault() : state_(EscapeDefaultState::Done), c_(0), unicode_(0) {}
  static constexpr EscapeDefault printable(char32_t c) { return EscapeDefault(EscapeDefaultState::Char, c); }
  static constexpr EscapeDefault backslash(char32_t c) { return EscapeDefault(EscapeDefaultState::Backslash, c); }
  static constexpr EscapeDefault unicode(char32_t c) { return EscapeDefault(EscapeDefaultState::Unicode, c); }

  constexpr Option<char32_t> next() {
    switch (state_) {
      case EscapeDefaultState::Backslash: state_ = EscapeDefaultState::Char; return Some(U'\\');
      case EscapeDefaultState::Char: state_ = EscapeDefaultState::Done; return Some(c_);
      case EscapeDefaultState::Unicode: return unicode_.next();
      case EscapeDefaultState::Done: return None;
    }
    return None;
  }
  constexpr usize len() const {
    switch (state_) {
      case EscapeDefaultState::Done: return 0;
      case EscapeDefaultState::Char: return 1;
      case EscapeDefaultState::Backslash: return 2;
      case EscapeDefaultState::Unicode: return unicode_.len();
    }
    return 0;
  }
  constexpr EscapeDefaultState state() const { return state_; }
  usize encode_remaining(char* out) const;
  fmt::Result fmt_display(fmt::Formatter& f) const;

 private:
  constexpr EscapeDefault(EscapeDefaultState s, char32_t c) : state_(s), c_(c), unicode_(c) {}
  EscapeDefaultState state_;
  char32_t c_;
  EscapeUnicode unicode_;
};

class ZORV_API EscapeDebug : public zorv::internal::NextRange<EscapeDebug, char32_t> {
 public:
  constexpr EscapeDebug() = default;
  explicit constexpr EscapeDebug(EscapeDefault e) : inner_(e) {}
  constexpr Option<char32_t> next() { return inner_.next(); }
  constexpr usize len() const { return inner_.len(); }
  // Whether the character stands for itself (nothing has been consumed yet and the
  // escape is the character alone).
  constexpr bool is_unescaped() const { return inner_.state() == EscapeDefaultState::Char; }
  usize encode_remaining(char* out) const { return inner_.encode_remaining(out); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return inner_.fmt_display(f); }

 private:
  EscapeDefault inner_;
};

constexpr EscapeUnicode escape_unicode(char32_t c) { return EscapeUnicode(c); }

constexpr EscapeDefault escape_default(char32_t c) {
  switch (c) {
    case U'\t': return EscapeDefault::backslash(U't');
    case U'\r': return EscapeDefault::backslash(U'r');
    case U'\n': return EscapeDefault::backslash(U'n');
    case U'\\':
    case U'\'':
    case U'"': return EscapeDefault::backslash(c);
    default:
      if (c >= 0x20 && c <= 0x7E) return EscapeDefault::printable(c);
      return EscapeDefault::unicode(c);
  }
}

// The debug escape; `escape_grapheme_extended` selects whether Grapheme_Extend
// characters (which would otherwise combine with the character before them, such
// as a quote) are escaped. The one place where the debug escaping rule lives.
ZORV_API EscapeDebug escape_debug_ext(char32_t c, bool escape_grapheme_extended);

inline EscapeDebug escape_debug(char32_t c) { return escape_debug_ext(c, true); }

}  // namespace zorv::char_
