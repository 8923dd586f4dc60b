// Compile-time format strings.
//
// `FormatString<Args...>` is built from a string literal by a consteval constructor
// that parses and checks it against the argument types and records the caller's
// source position (used by panics). The grammar:
//
//   {[index][:[[fill]align][+|-][#][0][width][.precision][type]]}    "{{" and "}}" are braces
//   align: < ^ >    width: n | index$    precision: n | index$ | *
//   type: (none) Display, ? Debug, x? X? Debug with hexadecimal integers,
//         x X o b e E p
//
// A malformed string, a placeholder without an argument, an unused argument, or an
// argument whose type lacks the interface asked for is a compile error naming the
// fault (for example `error_format_string_argument_lacks_Debug`). At run time only
// the pre-compiled record is walked.
#pragma once

#include <source_location>
#include <type_traits>

#include "zorv/core/fmt/traits.hpp"

namespace zorv::fmt {

namespace internal {
// Called only from the consteval parser: reaching one is the compile error, and its
// name is the message.
void error_format_string_unmatched_closing_brace();
void error_format_string_unterminated_placeholder();
void error_format_string_invalid_placeholder_options();
void error_format_string_placeholder_without_argument();
void error_format_string_argument_never_used();
void error_format_string_count_argument_is_not_an_integer();
void error_format_string_too_many_placeholders_for_its_arguments();
void error_format_string_argument_lacks_Display();
void error_format_string_argument_lacks_Debug();
void error_format_string_argument_lacks_LowerHex();
void error_format_string_argument_lacks_UpperHex();
void error_format_string_argument_lacks_Octal();
void error_format_string_argument_lacks_Binary();
void error_format_string_argument_lacks_LowerExp();
void error_format_string_argument_lacks_UpperExp();
void error_format_string_argument_lacks_Pointer();

// The marker function of count arguments (its address is `USIZE_MARKER`).
[[noreturn]] ZORV_API Result usize_marker(const void* count, Formatter& f);

// The argument of an escaped brace: a placeholder that writes nothing, so that the
// brace itself can stay a view of the literal.
inline Result write_nothing(const void*, Formatter&) { return Ok(); }

template <class T>
usize to_count(const void* v) {
  return static_cast<usize>(*static_cast<const T*>(v));
}
using CountFn = usize (*)(const void*);

template <class T>
constexpr CountFn count_fn_if() {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) return &to_count<T>;
  else return nullptr;
}

// One entry of the argument record: which argument, and how it is formatted.
struct Slot {
  u8 arg = 0;
  FmtFn fn = nullptr;        // the formatting function (null for a count)
  CountFn count = nullptr;   // non-null: a count argument read through this
  bool no_value = false;     // an escaped brace: no argument at all
  // What the slot formats the argument as: the interface's number, or COUNT_KIND.
  // Slots are told apart by this rather than by comparing function addresses,
  // which compilers cannot always fold in constant expressions (with null-pointer
  // sanitizing on, a function's address is not known to be non-null).
  u8 kind = 0;
};
inline constexpr u8 COUNT_KIND = 0xFF;
}  // namespace internal

template <class... Args>
class FormatString {
 public:
  static constexpr usize ARGS = sizeof...(Args);
  // Room for placeholders: each argument used twice, plus escaped braces.
  static constexpr usize CAPACITY = 2 * ARGS + 8;

  template <usize N>
  consteval FormatString(const char (&s)[N], std::source_location loc = std::source_location::current())
      : location_(panic::Location::from(loc)) {
    usize n = 0;
    while (n < N && s[n] != '\0') ++n;
    parse(s, n);
  }

  constexpr const panic::Location& location() const { return location_; }

  Str pieces_[CAPACITY + 1] = {};
  ArgumentSpec specs_[CAPACITY] = {};
  internal::Slot slots_[CAPACITY] = {};
  usize npieces_ = 0;
  usize nspecs_ = 0;  // placeholders
  usize nslots_ = 0;
  bool has_specs_ = false;
  panic::Location location_;

 private:
  using Tr = Trait;
  static constexpr FmtFn FNS[ARGS + 1][TRAIT_COUNT] = {
#define ZORV_FNS_ROW(T) {internal::TRAIT_FNS<T>[0], internal::TRAIT_FNS<T>[1], internal::TRAIT_FNS<T>[2], \
                         internal::TRAIT_FNS<T>[3], internal::TRAIT_FNS<T>[4], internal::TRAIT_FNS<T>[5], \
                         internal::TRAIT_FNS<T>[6], internal::TRAIT_FNS<T>[7], internal::TRAIT_FNS<T>[8]}
      ZORV_FNS_ROW(Args)..., {}
#undef ZORV_FNS_ROW
  };
  static constexpr internal::CountFn COUNTS[ARGS + 1] = {internal::count_fn_if<Args>()..., nullptr};
  static constexpr bool HAS[ARGS + 1][TRAIT_COUNT] = {
#define ZORV_HAS_ROW(T) {Implements<Display, T>, Implements<Debug, T>, Implements<LowerHex, T>,    \
                         Implements<UpperHex, T>, Implements<Octal, T>, Implements<Binary, T>,     \
                         Implements<LowerExp, T>, Implements<UpperExp, T>, Implements<Pointer, T>}
      ZORV_HAS_ROW(Args)..., {}
#undef ZORV_HAS_ROW
  };
  static constexpr bool IS_COUNT[ARGS + 1] = {(std::is_integral_v<Args> && !std::is_same_v<Args, bool>)..., false};

  static consteval void lacks(Tr t) {
    switch (t) {
      case Tr::Display: internal::error_format_string_argument_lacks_Display(); break;
      case Tr::Debug: internal::error_format_string_argument_lacks_Debug(); break;
      case Tr::LowerHex: internal::error_format_string_argument_lacks_LowerHex(); break;
      case Tr::UpperHex: internal::error_format_string_argument_lacks_UpperHex(); break;
      case Tr::Octal: internal::error_format_string_argument_lacks_Octal(); break;
      case Tr::Binary: internal::error_format_string_argument_lacks_Binary(); break;
      case Tr::LowerExp: internal::error_format_string_argument_lacks_LowerExp(); break;
      case Tr::UpperExp: internal::error_format_string_argument_lacks_UpperExp(); break;
      case Tr::Pointer: internal::error_format_string_argument_lacks_Pointer(); break;
    }
  }

  consteval usize slot_for(internal::Slot want) {
    for (usize i = 0; i < nslots_; ++i) {
      const internal::Slot& s = slots_[i];
      if (want.no_value ? s.no_value
                        : !s.no_value && s.arg == want.arg && s.kind == want.kind)
        return i;
    }
    if (nslots_ == CAPACITY) internal::error_format_string_too_many_placeholders_for_its_arguments();
    slots_[nslots_] = want;
    return nslots_++;
  }
  consteval usize value_slot(usize arg, Tr t, bool* used) {
    if (arg >= ARGS) internal::error_format_string_placeholder_without_argument();
    if (!HAS[arg][usize(t)]) lacks(t);
    used[arg] = true;
    return slot_for({u8(arg), FNS[arg][usize(t)], nullptr, false, u8(t)});
  }
  consteval usize count_slot(usize arg, bool* used) {
    if (arg >= ARGS) internal::error_format_string_placeholder_without_argument();
    if (!IS_COUNT[arg]) internal::error_format_string_count_argument_is_not_an_integer();
    used[arg] = true;
    return slot_for({u8(arg), nullptr, COUNTS[arg], false, internal::COUNT_KIND});
  }
  consteval void push_piece(const char* s, usize from, usize to) {
    pieces_[npieces_++] = Str(s + from, to - from);
  }
  consteval void push_spec(const ArgumentSpec& spec) {
    if (nspecs_ == CAPACITY) internal::error_format_string_too_many_placeholders_for_its_arguments();
    specs_[nspecs_++] = spec;
  }

  static consteval bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static consteval usize utf8_len(char c) {
    u8 b = u8(c);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  static consteval char32_t decode(const char* s, usize i, usize len) {
    u32 b0 = u8(s[i]);
    if (len == 1) return b0;
    u32 v = b0 & (0x7F >> len);
    for (usize k = 1; k < len; ++k) v = (v << 6) | (u8(s[i + k]) & 0x3F);
    return v;
  }
  static consteval usize number(const char* s, usize* i, usize n) {
    usize v = 0;
    while (*i < n && is_digit(s[*i])) v = v * 10 + usize(s[(*i)++] - '0');
    return v;
  }

  consteval void parse(const char* s, usize n) {
    bool used[ARGS + 1] = {};
    usize next_arg = 0;   // the implicit argument counter
    usize piece_start = 0;
    bool in_order = true;  // every placeholder is plain "{}"/"{:?}"-style and in order
    usize i = 0;
    while (i < n) {
      char c = s[i];
      if (c == '}') {
        if (i + 1 < n && s[i + 1] == '}') {
          // "}}": the piece keeps one brace, and an empty placeholder skips the other.
          push_piece(s, piece_start, i + 1);
          push_spec(ArgumentSpec{slot_for({0, &internal::write_nothing, nullptr, true})});
          in_order = false;
          i += 2;
          piece_start = i;
          continue;
        }
        internal::error_format_string_unmatched_closing_brace();
      }
      if (c != '{') {
        ++i;
        continue;
      }
      if (i + 1 < n && s[i + 1] == '{') {
        push_piece(s, piece_start, i + 1);
        push_spec(ArgumentSpec{slot_for({0, &internal::write_nothing, nullptr, true})});
        in_order = false;
        i += 2;
        piece_start = i;
        continue;
      }
      push_piece(s, piece_start, i);
      ++i;  // past '{'
      ArgumentSpec spec;
      bool explicit_index = false;
      usize arg = 0;
      if (i < n && is_digit(s[i])) {
        arg = number(s, &i, n);
        explicit_index = true;
      }
      Tr trait = Tr::Display;
      bool defaults = true;
      if (i < n && s[i] == ':') {
        ++i;
        // [[fill]align]
        if (i < n && s[i] != '}') {
          usize clen = utf8_len(s[i]);
          char after = i + clen < n ? s[i + clen] : '\0';
          auto align_of = [](char a) -> int { return a == '<' ? 0 : a == '>' ? 1 : a == '^' ? 2 : -1; };
          if (align_of(after) >= 0 && i + clen < n) {
            spec.fill = decode(s, i, clen);
            spec.align = u8(align_of(after));
            i += clen + 1;
          } else if (align_of(s[i]) >= 0) {
            spec.align = u8(align_of(s[i]));
            ++i;
          }
        }
        if (i < n && s[i] == '+') spec.flags |= FLAG_SIGN_PLUS, ++i;
        else if (i < n && s[i] == '-') spec.flags |= FLAG_SIGN_MINUS, ++i;
        if (i < n && s[i] == '#') spec.flags |= FLAG_ALTERNATE, ++i;
        if (i < n && s[i] == '0') {
          // A '0' followed by '$' is the index of a width argument, not the flag.
          if (!(i + 1 < n && s[i + 1] == '$')) spec.flags |= FLAG_SIGN_AWARE_ZERO_PAD, ++i;
        }
        if (i < n && is_digit(s[i])) {
          usize v = number(s, &i, n);
          if (i < n && s[i] == '$') {
            ++i;
            spec.width = {CountSpec::FromArgument, count_slot(v, used)};
          } else {
            spec.width = {CountSpec::Literal, v};
          }
        }
        if (i < n && s[i] == '.') {
          ++i;
          if (i < n && s[i] == '*') {
            ++i;
            spec.precision = {CountSpec::FromArgument, count_slot(next_arg++, used)};
          } else if (i < n && is_digit(s[i])) {
            usize v = number(s, &i, n);
            if (i < n && s[i] == '$') {
              ++i;
              spec.precision = {CountSpec::FromArgument, count_slot(v, used)};
            } else {
              spec.precision = {CountSpec::Literal, v};
            }
          } else {
            internal::error_format_string_invalid_placeholder_options();
          }
        }
        if (i < n && s[i] != '}') {
          char t = s[i++];
          bool hex_debug = i < n && s[i] == '?' && (t == 'x' || t == 'X');
          if (hex_debug) {
            ++i;
            trait = Tr::Debug;
            spec.flags |= t == 'x' ? FLAG_DEBUG_LOWER_HEX : FLAG_DEBUG_UPPER_HEX;
          } else if (t == '?') trait = Tr::Debug;
          else if (t == 'x') trait = Tr::LowerHex;
          else if (t == 'X') trait = Tr::UpperHex;
          else if (t == 'o') trait = Tr::Octal;
          else if (t == 'b') trait = Tr::Binary;
          else if (t == 'e') trait = Tr::LowerExp;
          else if (t == 'E') trait = Tr::UpperExp;
          else if (t == 'p') trait = Tr::Pointer;
          else internal::error_format_string_invalid_placeholder_options();
        }
        defaults = spec.fill == U' ' && spec.align == ALIGN_UNKNOWN && spec.flags == 0 &&
                   spec.width.tag == CountSpec::Unspecified && spec.precision.tag == CountSpec::Unspecified;
      }
      if (i >= n) internal::error_format_string_unterminated_placeholder();
      if (s[i] != '}') internal::error_format_string_invalid_placeholder_options();
      ++i;
      if (!explicit_index) arg = next_arg++;
      spec.position = value_slot(arg, trait, used);
      if (!defaults || spec.position != nspecs_) in_order = false;
      push_spec(spec);
      piece_start = i;
    }
    if (piece_start < n) push_piece(s, piece_start, n);
    for (usize a = 0; a < ARGS; ++a)
      if (!used[a]) internal::error_format_string_argument_never_used();
    // The fast path: placeholder i formats slot i with default options.
    has_specs_ = !(in_order && nslots_ == nspecs_);
  }
};

namespace internal {
// The run-time half: the argument record of one call, built on the caller's stack.
template <class... Args>
struct ArgStore {
  using FS = FormatString<Args...>;
  ArgumentV1 slots[FS::CAPACITY];
  usize counts[FS::CAPACITY];

  ArgStore(const FS& fs, const Args&... args) {
    const void* ptrs[] = {static_cast<const void*>(&args)..., nullptr};
    for (usize i = 0; i < fs.nslots_; ++i) {
      const Slot& s = fs.slots_[i];
      if (s.count != nullptr) {
        counts[i] = s.count(ptrs[s.arg]);
        slots[i] = {&counts[i], &usize_marker};
      } else {
        slots[i] = {s.no_value ? nullptr : ptrs[s.arg], s.fn};
      }
    }
  }
  Arguments arguments(const FS& fs) const {
    Slice<const Str> pieces(fs.pieces_, fs.npieces_);
    Slice<const ArgumentV1> args(slots, fs.nslots_);
    if (!fs.has_specs_) return Arguments::new_v1(pieces, args);
    return Arguments::new_v1_formatted(pieces, args, Slice<const ArgumentSpec>(fs.specs_, fs.nspecs_));
  }
};
}  // namespace internal

// The format-string parameter of the formatting front doors: deduction happens on
// the arguments, the string is checked against them.
template <class... Args>
using FormatStr = FormatString<std::type_identity_t<std::remove_cvref_t<Args>>...>;

}  // namespace zorv::fmt
