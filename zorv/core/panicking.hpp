// The low layer of the panic entry points: they need no heap and no operating
// system, build a `PanicInfo` and hand it to `zorv_begin_unwind`, the handler of
// the upper layer. Each takes the location of the panic site; the inline wrappers
// and macros in zorv/core/panic.hpp supply the caller's position.
#pragma once

#include "zorv/core/panic/location.hpp"
#include "zorv/core/types.hpp"

namespace zorv {
template <class T, class E>
class Result;
namespace fmt {
struct Error;
class Formatter;
struct Arguments;
// A type-erased formatting function: the value's address and the formatter.
using FmtFn = Result<Unit, Error> (*)(const void*, Formatter&);
using DebugFn = FmtFn;
}  // namespace fmt

namespace panicking {
// Panics with the text `msg` as the message.
[[noreturn]] ZORV_API void panic(Str msg, const panic::Location& loc);
// Panics with a formatted message.
[[noreturn]] ZORV_API void panic_fmt(const fmt::Arguments& args, const panic::Location& loc);
// "index out of bounds: the len is {len} but the index is {index}".
[[noreturn]] ZORV_API void panic_bounds_check(usize index, usize len, const panic::Location& loc);
// The failed equality assertion: "assertion failed: `(left == right)`" (or "!=") and
// both values' Debug forms on the next lines, then ": " and `msg` if one is given.
[[noreturn]] ZORV_API void assert_failed(bool equal, const void* left, fmt::DebugFn left_fmt,
                                         const void* right, fmt::DebugFn right_fmt,
                                         const fmt::Arguments* msg, const panic::Location& loc);
}  // namespace panicking

namespace result {
// "{msg}: {error:?}".
[[noreturn]] ZORV_API void unwrap_failed(Str msg, const void* error, fmt::DebugFn error_fmt,
                                         const panic::Location& loc);
}  // namespace result

namespace option {
[[noreturn]] ZORV_API void expect_failed(Str msg, const panic::Location& loc);
}  // namespace option

}  // namespace zorv
