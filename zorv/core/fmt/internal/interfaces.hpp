// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// The formatting interfaces as class templates, the dispatch the format-string
// compiler uses, and the forms of text, characters, booleans, pointers and the
// engine's own types. zorv/core/fmt/traits.hpp says how a type takes part.
#pragma once

#include <string_view>
#include <type_traits>

#include "zorv/core/fmt/internal/engine.hpp"

namespace zorv::fmt {

template <class T>
struct Display {
  static Result fmt(const T& v, Formatter& f)
    requires requires { { v.fmt_display(f) } -> std::same_as<Result>; }
  {
    return v.fmt_display(f);
  }
};
template <class T>
struct Debug {
  static Result fmt(const T& v, Formatter& f)
    requires requires { { v.fmt_debug(f) } -> std::same_as<Result>; }
  {
    return v.fmt_debug(f);
  }
};
template <class T>
struct LowerHex {};
template <class T>
struct UpperHex {};
template <class T>
struct Octal {};
template <class T>
struct Binary {};
template <class T>
struct LowerExp {};
template <class T>
struct UpperExp {};
template <class T>
struct Pointer {};

// The interfaces by number, as the format-string compiler names them.
enum class Trait : u8 { Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp, UpperExp, Pointer };
inline constexpr usize TRAIT_COUNT = 9;

template <template <class> class Tr, class T>
concept Implements = requires(const T& v, Formatter& f) {
  { Tr<T>::fmt(v, f) } -> std::same_as<Result>;
};

namespace internal {
template <template <class> class Tr, class T>
Result erased(const void* value, Formatter& f) {
  return Tr<T>::fmt(*static_cast<const T*>(value), f);
}
template <template <class> class Tr, class T>
constexpr FmtFn fn_if() {
  if constexpr (Implements<Tr, T>) return &erased<Tr, T>;
  else return nullptr;
}
// Whether T implements interface `t`.
template <class T>
consteval bool implements_trait(Trait t) {
  switch (t) {
    case Trait::Display: return Implements<Display, T>;
    case Trait::Debug: return Implements<Debug, T>;
    case Trait::LowerHex: return Implements<LowerHex, T>;
    case Trait::UpperHex: return Implements<UpperHex, T>;
    case Trait::Octal: return Implements<Octal, T>;
    case Trait::Binary: return Implements<Binary, T>;
    case Trait::LowerExp: return Implements<LowerExp, T>;
    case Trait::UpperExp: return Implements<UpperExp, T>;
    case Trait::Pointer: return Implements<Pointer, T>;
  }
  return false;
}
// The formatting function of T for interface `t`, null where T lacks it.
template <class T>
consteval FmtFn trait_fn(Trait t) {
  switch (t) {
    case Trait::Display: return fn_if<Display, T>();
    case Trait::Debug: return fn_if<Debug, T>();
    case Trait::LowerHex: return fn_if<LowerHex, T>();
    case Trait::UpperHex: return fn_if<UpperHex, T>();
    case Trait::Octal: return fn_if<Octal, T>();
    case Trait::Binary: return fn_if<Binary, T>();
    case Trait::LowerExp: return fn_if<LowerExp, T>();
    case Trait::UpperExp: return fn_if<UpperExp, T>();
    case Trait::Pointer: return fn_if<Pointer, T>();
  }
  return nullptr;
}
}  // namespace internal

template <class T>
constexpr DebugFn debug_fn_of() {
  return &internal::erased<Debug, T>;
}

// ---- text, booleans and characters -----------------------------------------

ZORV_API Result display_str(Str s, Formatter& f);
// The quoted, escaped form: "\"", each character's debug escape, "\"".
ZORV_API Result debug_str(Str s, Formatter& f);
ZORV_API Result display_char(char32_t c, Formatter& f);
// The quoted, escaped form: "'", the character's debug escape, "'".
ZORV_API Result debug_char(char32_t c, Formatter& f);
ZORV_API Result display_bool(bool b, Formatter& f);
// "0x" and the address in lower-case hexadecimal; with the alternate flag, 16
// zero-padded digits.
ZORV_API Result fmt_pointer(const void* p, Formatter& f);

namespace internal {
// (`nullptr` converts to a view too, but is no text: it has only the pointer forms.)
template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view> && !std::is_pointer_v<T> &&
                     !std::is_array_v<T> && !std::is_same_v<T, Str> && !std::is_null_pointer_v<T>;
// The length of a character array up to its first NUL, or the whole array.
template <usize N>
constexpr usize literal_len(const char (&s)[N]) {
  const void* nul = __builtin_memchr(s, 0, N);
  return nul ? usize(static_cast<const char*>(nul) - s) : N;
}
template <class T>
concept CharLike = std::is_same_v<T, char> || std::is_same_v<T, char32_t> || std::is_same_v<T, char8_t>;
}  // namespace internal

template <>
struct Display<Str> {
  static Result fmt(Str s, Formatter& f) { return display_str(s, f); }
};
template <>
struct Debug<Str> {
  static Result fmt(Str s, Formatter& f) { return debug_str(s, f); }
};
template <internal::StringLike T>
struct Display<T> {
  static Result fmt(const T& s, Formatter& f) { return display_str(std::string_view(s), f); }
};
template <internal::StringLike T>
struct Debug<T> {
  static Result fmt(const T& s, Formatter& f) { return debug_str(std::string_view(s), f); }
};
// String literals and NUL-terminated C strings.
template <usize N>
struct Display<char[N]> {
  static Result fmt(const char (&s)[N], Formatter& f) { return display_str(Str(s, internal::literal_len(s)), f); }
};
template <usize N>
struct Debug<char[N]> {
  static Result fmt(const char (&s)[N], Formatter& f) { return debug_str(Str(s, internal::literal_len(s)), f); }
};
template <>
struct Display<const char*> {
  static Result fmt(const char* s, Formatter& f) { return display_str(Str(s), f); }
};
template <>
struct Debug<const char*> {
  static Result fmt(const char* s, Formatter& f) { return debug_str(Str(s), f); }
};
template <>
struct Display<char*> : Display<const char*> {};
template <>
struct Debug<char*> : Debug<const char*> {};

// `char`, `char8_t` and `char32_t` are characters (Unicode scalar values); the
// byte-sized integer types `signed char` / `unsigned char` are numbers.
template <internal::CharLike T>
struct Display<T> {
  static Result fmt(T c, Formatter& f) { return display_char(char32_t(c), f); }
};
template <internal::CharLike T>
struct Debug<T> {
  static Result fmt(T c, Formatter& f) { return debug_char(char32_t(c), f); }
};

template <>
struct Display<bool> {
  static Result fmt(bool b, Formatter& f) { return display_bool(b, f); }
};
template <>
struct Debug<bool> : Display<bool> {};

template <class T>
struct Pointer<T*> {
  static Result fmt(const T* p, Formatter& f) { return fmt_pointer(p, f); }
};
// Debug of a raw pointer is its address; `const char*` above is a string instead.
template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>)
struct Debug<T*> {
  static Result fmt(const T* p, Formatter& f) { return fmt_pointer(p, f); }
};
template <>
struct Debug<std::nullptr_t> {
  static Result fmt(std::nullptr_t, Formatter& f) { return fmt_pointer(nullptr, f); }
};

// ---- library types ------------------------------------------------------------

template <>
struct Display<Error> {
  static Result fmt(Error, Formatter& f) { return f.pad("an error occurred when formatting an argument"); }
};
template <>
struct Debug<Error> {
  static Result fmt(Error, Formatter& f) { return f.write_str("Error"); }
};
template <>
struct Debug<Alignment> {
  static Result fmt(Alignment a, Formatter& f) {
    return f.write_str(a == Alignment::Left ? "Left" : a == Alignment::Right ? "Right" : "Center");
  }
};
// Both forms render the record onto the sink, ignoring the formatter's options.
template <>
struct Display<Arguments> {
  static Result fmt(const Arguments& a, Formatter& f) { return f.write_fmt(a); }
};
template <>
struct Debug<Arguments> : Display<Arguments> {};
template <>
struct Debug<Unit> {
  static Result fmt(Unit, Formatter& f) { return f.pad("()"); }
};

}  // namespace zorv::fmt
