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

template <class... Args>
[[noreturn, gnu::always_inline]] inline void panic_formatted(fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  panic_fmt(store.arguments(fs), fs.location());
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

#define ZORV_PANIC(...) ::zorv::panicking::panic_formatted(__VA_ARGS__)

#define ZORV_ASSERT(cond, ...)                                                                    \
  do {                                                                                            \
    if (!(cond)) [[unlikely]] {                                                                   \
      __VA_OPT__(::zorv::panicking::panic_formatted(__VA_ARGS__);)                                \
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
