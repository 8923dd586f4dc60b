// The panic macros a program and the library use:
//
//   ZORV_PANIC("format {}", args...)   a formatted panic at the caller's location;
//                                      ZORV_PANIC() panics with "explicit panic"
//   ZORV_ASSERT(cond [, "format", args...])
//                                      "assertion failed: " + the condition's text,
//                                      or the formatted message when one is given
//   ZORV_ASSERT_EQ(a, b [, "format", args...]) / ZORV_ASSERT_NE(a, b [, ...])
//                                      "assertion failed: `(left == right)`" with both
//                                      values' Debug forms on the next lines
//   ZORV_UNREACHABLE([ "format", args...])
//                                      "internal error: entered unreachable code"
//                                      [+ ": " + message]
//
// A condition with a comma outside parentheses (template arguments) must be wrapped
// in parentheses: ZORV_ASSERT((std::is_same_v<A, B>)).
// Panics of bounds-checked indexing (`Slice`, `Vec`) report the library's own
// position: an operator[] cannot take the caller's location.
#pragma once

#include "zorv/core/fmt/format_string.hpp"
#include "zorv/core/panicking.hpp"

namespace zorv::panicking {

namespace internal {
// The formatted panic, out of line (panics are cold): the call site passes the
// literal, its argument table, the arguments' addresses and its position as
// scalars, and this builds the record and the location. This and `panic_literal`
// are defined by the upper layer beside the panic handler (zorv/std/panicking.cpp),
// so that building the record and raising the panic take a single frame.
[[noreturn]] ZORV_API void panic_compiled(const char* format, const fmt::internal::ArgFns* fns,
                                          const void* const* argv, const char* file, usize file_len,
                                          u64 line_col);
// A literal message, out of line.
[[noreturn]] ZORV_API void panic_literal(const char* text, usize len, const char* file, usize file_len,
                                         u64 line_col);

// A panic message literal as its one piece: the text with escaped braces unescaped,
// held in static storage by the call site (see ZORV_PANIC) so that the payload
// can be that text.
template <usize N>
struct LiteralText {
  char text[N] = {};
  usize len = 0;
  bool escaped = false;  // the literal had "{{" or "}}"
  consteval explicit LiteralText(const char (&s)[N]) {
    for (usize i = 0; i < N && s[i] != '\0'; ++i) {
      if ((s[i] == '{' || s[i] == '}') && i + 1 < N && s[i + 1] == s[i]) {
        escaped = true;
        text[len++] = s[i++];
      } else {
        text[len++] = s[i];
      }
    }
  }
};
// What a message that is not a literal becomes: nothing to unescape.
struct NoLiteralText {
  bool escaped = false;
};
template <usize N>
consteval LiteralText<N> literal_text(const char (&s)[N]) {
  return LiteralText<N>(s);
}
template <class T>
consteval NoLiteralText literal_text(const T&) {
  return {};
}
struct NoText {
  consteval NoLiteralText operator()() const { return {}; }
};

[[gnu::always_inline]] inline u64 line_col(const panic::Location& loc) {
  return u64(loc.line()) | u64(loc.column()) << 32;
}
}  // namespace internal

template <class Text, class... Args>
[[noreturn, gnu::always_inline]] inline void panic_formatted(Text, fmt::FormatStr<Args...> fs, const Args&... args) {
  const panic::Location& loc = fs.location();
  if constexpr (sizeof...(Args) == 0) {
    if constexpr (Text{}().escaped) {
      // A literal with escaped braces is still one piece: its unescaped text.
      static constexpr auto TEXT = Text{}();
      internal::panic_literal(TEXT.text, TEXT.len, loc.file().data(), loc.file().len(), internal::line_col(loc));
    } else {
      internal::panic_compiled(fs.str_, nullptr, nullptr, loc.file().data(), loc.file().len(),
                               internal::line_col(loc));
    }
  } else {
    fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
    internal::panic_compiled(fs.str_, fmt::internal::arg_fns<std::remove_cvref_t<Args>...>(), store.argv,
                             loc.file().data(), loc.file().len(), internal::line_col(loc));
  }
}
template <class... Args>
[[noreturn, gnu::always_inline]] inline void panic_formatted(fmt::FormatStr<Args...> fs, const Args&... args) {
  panic_formatted(internal::NoText{}, fs, args...);
}
[[noreturn]] inline void panic_formatted(panic::Location loc = panic::Location::caller()) {
  panic("explicit panic", loc);
}

// The optional message of an assertion: absent, or a formatted record whose
// pieces and arguments live in this object (the record points into it, so the
// object is never copied).
template <class... Args>
struct AssertMessage {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store;
  fmt::Arguments args;
  AssertMessage(fmt::FormatStr<Args...> fs, const Args&... a) : store(fs, a...), args(store.arguments(fs)) {}
  AssertMessage(const AssertMessage&) = delete;
  AssertMessage& operator=(const AssertMessage&) = delete;
  const fmt::Arguments* get() const { return &args; }
};
struct NoMessage {
  const fmt::Arguments* get() const { return nullptr; }
};
template <class... Args>
AssertMessage<Args...> assert_message(fmt::FormatStr<Args...> fs, const Args&... a) {
  return AssertMessage<Args...>(fs, a...);
}
inline NoMessage assert_message() { return {}; }

template <class L, class R, class M>
[[noreturn]] void assert_failed_typed(bool equal, const L& left, const R& right, const M& msg,
                                      const panic::Location& loc) {
  assert_failed(equal, &left, fmt::debug_fn_of<L>(), &right, fmt::debug_fn_of<R>(), msg.get(), loc);
}

template <class... Args>
[[noreturn]] void unreachable_formatted(fmt::FormatStr<Args...> fs, const Args&... args);
[[noreturn]] ZORV_API void unreachable_display(const fmt::Arguments& message, const panic::Location& loc);
[[noreturn]] inline void unreachable_formatted(panic::Location loc = panic::Location::caller()) {
  panic("internal error: entered unreachable code", loc);
}
template <class... Args>
[[noreturn]] void unreachable_formatted(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  unreachable_display(store.arguments(fs), fs.location());
}

}  // namespace zorv::panicking

// The first argument (a literal) is also handed over as a constant, so that a
// literal message with escaped braces can panic with its unescaped text.
#define ZORV_PANIC_FIRST_(first, ...) first
#define ZORV_PANIC(...)                                                                        \
  ::zorv::panicking::panic_formatted(                                                          \
      __VA_OPT__([] { return ::zorv::panicking::internal::literal_text(ZORV_PANIC_FIRST_(__VA_ARGS__, )); }, ) \
          __VA_ARGS__)

#define ZORV_ASSERT(cond, ...)                                                                    \
  do {                                                                                            \
    if (!(cond)) [[unlikely]] {                                                                   \
      __VA_OPT__(ZORV_PANIC(__VA_ARGS__);)                                                        \
      ::zorv::panicking::panic("assertion failed: " #cond, ::zorv::panic::Location::caller());    \
    }                                                                                             \
  } while (0)

#define ZORV_ASSERT_CMP_(equal, a, b, ...)                                                        \
  do {                                                                                            \
    const auto& zorv_left_ = (a);                                                                 \
    const auto& zorv_right_ = (b);                                                                \
    if ((zorv_left_ == zorv_right_) != (equal)) [[unlikely]]                                      \
      ::zorv::panicking::assert_failed_typed((equal), zorv_left_, zorv_right_,                    \
                                             ::zorv::panicking::assert_message(__VA_ARGS__),      \
                                             ::zorv::panic::Location::caller());                  \
  } while (0)
#define ZORV_ASSERT_EQ(a, b, ...) ZORV_ASSERT_CMP_(true, a, b __VA_OPT__(, ) __VA_ARGS__)
#define ZORV_ASSERT_NE(a, b, ...) ZORV_ASSERT_CMP_(false, a, b __VA_OPT__(, ) __VA_ARGS__)

#define ZORV_UNREACHABLE(...) ::zorv::panicking::unreachable_formatted(__VA_ARGS__)

namespace zorv::panicking {
// A formatted panic at an explicitly given location (for entry points that report
// their caller's position rather than their own).
template <class... Args>
[[noreturn]] void panic_at(const panic::Location& loc, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  panic_fmt(store.arguments(fs), loc);
}
}  // namespace zorv::panicking

namespace zorv::fmt {
// "file:line:col".
template <>
struct Display<panic::Location> {
  ZORV_API static Result fmt(const panic::Location& l, Formatter& f);
};
// Location { file: "...", line: n, col: n }
template <>
struct Debug<panic::Location> {
  ZORV_API static Result fmt(const panic::Location& l, Formatter& f);
};
}  // namespace zorv::fmt
