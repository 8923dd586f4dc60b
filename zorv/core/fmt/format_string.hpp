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
#include <utility>

#include "zorv/core/fmt/internal/vocabulary.hpp"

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
void error_format_string_too_long();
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
inline constexpr bool IS_COUNT_TYPE = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template <class T>
constexpr CountFn count_fn_if() {
  if constexpr (IS_COUNT_TYPE<T>) return &to_count<T>;
  else return nullptr;
}

// The record a front door receives is small and holds no parse result: the engine
// reads the literal itself at run time (the parser below has checked it, so the
// reader trusts it), and the arguments' formatting functions come from a static
// table per argument-type list (`ARG_FNS`). The parser's own bookkeeping lives in
// its local state.
//
// The record has no padding: its members are ordered by alignment and their sizes
// add up to the whole (checked in the constructor). clang 15 and 16 miscompile a
// consteval-built aggregate with interior padding in front of a member of class
// type: they store the constant field by field at shifted offsets.

// A slot's kind while parsing: a Trait, KIND_COUNT or KIND_NONE.
inline constexpr u8 KIND_COUNT = u8(TRAIT_COUNT);  // a width or precision argument
inline constexpr u8 KIND_NONE = KIND_COUNT + 1;    // an escaped brace: no argument at all
static_assert(TRAIT_COUNT == sizeof(ArgFns::fns) / sizeof(FmtFn), "one function per interface");

// A placeholder's options as the parser collects them.
struct ParsedSpec {
  char32_t fill = U' ';
  u32 width = 0;
  u32 precision = 0;
  u32 flags = 0;
  u8 slot = 0;
  u8 align = ALIGN_UNKNOWN;
  u8 width_tag = CountSpec::Unspecified;
  u8 precision_tag = CountSpec::Unspecified;
};

// The formatting functions of one argument type: every interface it implements.
template <class T>
constexpr ArgFns arg_fns_of() {
  return {{fn_if<Display, T>(), fn_if<Debug, T>(), fn_if<LowerHex, T>(), fn_if<UpperHex, T>(),
           fn_if<Octal, T>(), fn_if<Binary, T>(), fn_if<LowerExp, T>(), fn_if<UpperExp, T>(),
           fn_if<Pointer, T>()},
          count_fn_if<T>()};
}
template <class... Args>
inline constexpr ArgFns ARG_FNS[sizeof...(Args)] = {arg_fns_of<Args>()...};
template <class... Args>
constexpr const ArgFns* arg_fns() {
  if constexpr (sizeof...(Args) == 0) return nullptr;
  else return ARG_FNS<Args...>;
}
}  // namespace internal

template <class... Args>
class FormatString {
 public:
  static constexpr usize ARGS = sizeof...(Args);
  // Room for placeholders: each argument used twice, plus four escaped braces.
  static constexpr usize CAPACITY = 2 * ARGS + 4;
  static_assert(CAPACITY <= 0xFF, "a format string takes at most 125 arguments");

  template <usize N>
  consteval FormatString(const char (&s)[N], std::source_location loc = std::source_location::current())
      : str_(s), location_(panic::Location::from(loc)) {
    // No padding anywhere (see above).
    static_assert(sizeof(FormatString) == sizeof(str_) + sizeof(location_) + sizeof(capacity_) +
                                              sizeof(npieces_) + sizeof(nspecs_) + sizeof(nslots_) +
                                              sizeof(has_specs_));
    static_assert(sizeof(panic::Location) == sizeof(Str) + 2 * sizeof(u32));
    usize n = 0;
    while (n < N && s[n] != '\0') ++n;
    if (n > 0xFFFF) internal::error_format_string_too_long();
    parse(s, n);
  }

  constexpr const panic::Location& location() const { return location_; }

  // What the run-time half needs, members ordered by alignment: the literal (read in
  // place by the engine), the caller's position (for panics), the capacity
  // `zorv::format` starts with (the literal text, escaped braces counted as the one
  // brace they print; doubled when arguments follow, none for a leading placeholder
  // with under 16 bytes of text), and what the parser counted: pieces, placeholders
  // (escaped braces included), argument slots, and whether any placeholder needs
  // options or takes its argument out of order.
  const char* str_;
  panic::Location location_;
  u32 capacity_ = 0;
  u8 npieces_ = 0;
  u8 nspecs_ = 0;
  u8 nslots_ = 0;
  bool has_specs_ = false;

  // Each argument's count reader (for integers; null otherwise).
  static constexpr internal::CountFn COUNTS[ARGS + 1] = {internal::count_fn_if<Args>()..., nullptr};
  static constexpr bool IS_COUNT[ARGS + 1] = {internal::IS_COUNT_TYPE<Args>..., false};

 private:
  using Tr = Trait;

  // Whether argument `arg` implements interface `t`.
  template <usize... I>
  static consteval bool implements([[maybe_unused]] usize arg, [[maybe_unused]] Tr t, std::index_sequence<I...>) {
    bool out = false;
    ((I == arg ? (out = internal::implements_trait<Args>(t)) : false), ...);
    return out;
  }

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

  // What the parser tracks beside the record: each slot's kind (a slot is shared by
  // the placeholders with the same argument and kind; function addresses are not
  // compared, since some builds cannot compare them at compile time) and which
  // arguments are used.
  struct ParseState {
    u8 kinds[CAPACITY] = {};
    u8 slot_args[CAPACITY] = {};
    bool used[ARGS + 1] = {};
    usize text_len = 0;  // the literal text's bytes
    bool first_piece_empty = false;
  };

  consteval u8 slot_for(ParseState& st, usize arg, u8 kind) {
    for (usize i = 0; i < nslots_; ++i)
      if (st.slot_args[i] == arg && st.kinds[i] == kind) return u8(i);
    if (nslots_ == CAPACITY) internal::error_format_string_too_many_placeholders_for_its_arguments();
    st.slot_args[nslots_] = u8(arg);
    st.kinds[nslots_] = kind;
    return nslots_++;
  }
  consteval u8 value_slot(ParseState& st, usize arg, Tr t) {
    if (arg >= ARGS) internal::error_format_string_placeholder_without_argument();
    if (!implements(arg, t, std::make_index_sequence<ARGS>())) lacks(t);
    st.used[arg] = true;
    return slot_for(st, arg, u8(t));
  }
  consteval u8 count_slot(ParseState& st, usize arg) {
    if (arg >= ARGS) internal::error_format_string_placeholder_without_argument();
    if (!IS_COUNT[arg]) internal::error_format_string_count_argument_is_not_an_integer();
    st.used[arg] = true;
    return slot_for(st, arg, internal::KIND_COUNT);
  }
  consteval void push_piece(ParseState& st, usize from, usize to) {
    if (npieces_ == 0) st.first_piece_empty = from == to;
    st.text_len += to - from;
    ++npieces_;
  }
  consteval void push_spec(const internal::ParsedSpec&) {
    if (nspecs_ == CAPACITY) internal::error_format_string_too_many_placeholders_for_its_arguments();
    ++nspecs_;
  }
  // "{{" or "}}": the engine writes the text up to the first brace as one piece and
  // starts the next piece at the second.
  consteval void push_escape(ParseState& st, usize piece_start, usize brace) {
    push_piece(st, piece_start, brace + 1);
    internal::ParsedSpec spec;
    spec.slot = slot_for(st, 0, internal::KIND_NONE);
    push_spec(spec);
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
  static consteval u32 number(const char* s, usize* i, usize n) {
    u64 v = 0;
    while (*i < n && is_digit(s[*i])) {
      v = v * 10 + u64(s[(*i)++] - '0');
      if (v > 0xFFFFFFFFu) internal::error_format_string_invalid_placeholder_options();
    }
    return u32(v);
  }
  static consteval int align_of(char a) { return a == '<' ? 0 : a == '>' ? 1 : a == '^' ? 2 : -1; }

  consteval void parse(const char* s, usize n) {
    ParseState st;
    usize next_arg = 0;  // the implicit argument counter
    usize piece_start = 0;
    bool in_order = true;  // every placeholder has default options and takes the next slot
    usize i = 0;
    while (i < n) {
      char c = s[i];
      if (c == '}') {
        if (i + 1 < n && s[i + 1] == '}') {
          push_escape(st, piece_start, i);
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
        push_escape(st, piece_start, i);
        in_order = false;
        i += 2;
        piece_start = i;
        continue;
      }
      push_piece(st, piece_start, i);
      ++i;  // past '{'
      internal::ParsedSpec spec;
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
          if (i + clen < n && align_of(s[i + clen]) >= 0) {
            spec.fill = decode(s, i, clen);
            spec.align = u8(align_of(s[i + clen]));
            i += clen + 1;
          } else if (align_of(s[i]) >= 0) {
            spec.align = u8(align_of(s[i]));
            ++i;
          }
        }
        if (i < n && s[i] == '+') spec.flags |= FLAG_SIGN_PLUS, ++i;
        else if (i < n && s[i] == '-') spec.flags |= FLAG_SIGN_MINUS, ++i;
        if (i < n && s[i] == '#') spec.flags |= FLAG_ALTERNATE, ++i;
        // A '0' followed by '$' is the index of a width argument, not the flag.
        if (i < n && s[i] == '0' && !(i + 1 < n && s[i + 1] == '$')) spec.flags |= FLAG_SIGN_AWARE_ZERO_PAD, ++i;
        if (i < n && is_digit(s[i])) {
          u32 v = number(s, &i, n);
          if (i < n && s[i] == '$') {
            ++i;
            spec.width_tag = CountSpec::FromArgument;
            spec.width = count_slot(st, v);
          } else {
            spec.width_tag = CountSpec::Literal;
            spec.width = v;
          }
        }
        if (i < n && s[i] == '.') {
          ++i;
          if (i < n && s[i] == '*') {
            ++i;
            spec.precision_tag = CountSpec::FromArgument;
            spec.precision = count_slot(st, next_arg++);
          } else if (i < n && is_digit(s[i])) {
            u32 v = number(s, &i, n);
            if (i < n && s[i] == '$') {
              ++i;
              spec.precision_tag = CountSpec::FromArgument;
              spec.precision = count_slot(st, v);
            } else {
              spec.precision_tag = CountSpec::Literal;
              spec.precision = v;
            }
          } else {
            internal::error_format_string_invalid_placeholder_options();
          }
        }
        if (i < n && s[i] != '}') {
          char t = s[i++];
          if ((t == 'x' || t == 'X') && i < n && s[i] == '?') {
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
                   spec.width_tag == CountSpec::Unspecified && spec.precision_tag == CountSpec::Unspecified;
      }
      if (i >= n) internal::error_format_string_unterminated_placeholder();
      if (s[i] != '}') internal::error_format_string_invalid_placeholder_options();
      ++i;
      if (!explicit_index) arg = next_arg++;
      spec.slot = value_slot(st, arg, trait);
      if (!defaults || spec.slot != nspecs_) in_order = false;
      push_spec(spec);
      piece_start = i;
    }
    if (piece_start < n) push_piece(st, piece_start, n);
    for (usize a = 0; a < ARGS; ++a)
      if (!st.used[a]) internal::error_format_string_argument_never_used();
    // The fast path: placeholder i formats slot i with default options.
    has_specs_ = !(in_order && nslots_ == nspecs_);
    usize cap = st.text_len;
    if (ARGS != 0) cap = st.first_piece_empty && st.text_len < 16 ? 0 : 2 * st.text_len;
    capacity_ = u32(cap);
  }
};

namespace internal {
// The run-time half: the arguments' addresses, on the caller's stack. The record it
// makes points to them, to the literal and to the static table of the argument types.
template <class... Args>
struct ArgStore {
  using FS = FormatString<Args...>;
  const void* argv[FS::ARGS == 0 ? 1 : FS::ARGS];

  [[gnu::always_inline]] ArgStore(const FS&, const Args&... args) {
    usize i = 0;
    ((argv[i++] = static_cast<const void*>(&args)), ...);
    (void)i;
  }
  [[gnu::always_inline]] Arguments arguments(const FS& fs) const {
    return Arguments::compiled(fs.str_, arg_fns<Args...>(), FS::ARGS ? argv : nullptr);
  }
  // The same record followed by a newline.
  [[gnu::always_inline]] Arguments arguments_with_newline(const FS& fs) const {
    return Arguments::compiled(fs.str_, arg_fns<Args...>(), FS::ARGS ? argv : nullptr, true);
  }
};
}  // namespace internal

// The format-string parameter of the formatting front doors: deduction happens on
// the arguments, the string is checked against them.
template <class... Args>
using FormatStr = const FormatString<std::type_identity_t<std::remove_cvref_t<Args>>...>&;

}  // namespace zorv::fmt
