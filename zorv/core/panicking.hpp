// The low layer of the panic entry points: they need no heap and no operating
// system, build a `PanicInfo` and hand it to `zorv_begin_unwind`, the handler of
// the upper layer. Each takes the location of the panic site; the inline wrappers
// and macros in zorv/core/panic/panic.hpp supply the caller's position.
#pragma once

#include <atomic>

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
// Panics with the text `msg` as the message. Defined beside the handler
// (zorv/std/panicking.cpp), so that it raises the panic from its own frame.
[[noreturn]] ZORV_API void panic(Str msg, const panic::Location& loc);
// Panics with a formatted message. Defined beside the handler too.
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

// Two counts stand behind `thread::panicking()`: `GLOBAL_PANIC_COUNT`, the sum over
// all threads, and a per-thread count. The global one is read first, so while no
// thread panics the check costs one relaxed load and no thread-local access. The
// runtime (zorv/std/panicking.cpp) defines them.
namespace zorv::panicking::panic_count {

// The sum of all threads' panic counts; 0 when no thread is panicking.
ZORV_API extern std::atomic<usize> GLOBAL_PANIC_COUNT;

// Raises the global and the calling thread's count by one; returns the new
// per-thread count.
ZORV_API usize increase();
// Lowers both counts by one; returns the new per-thread count.
ZORV_API usize decrease();
// The calling thread's count.
ZORV_API usize get();
// Whether the calling thread's count is zero (the global one being non-zero).
ZORV_API bool is_zero_slow_path();

// Whether the calling thread has no panic in progress.
inline bool is_zero() {
  if (GLOBAL_PANIC_COUNT.load(std::memory_order_relaxed) == 0) [[likely]]
    return true;
  return is_zero_slow_path();
}

}  // namespace zorv::panicking::panic_count

namespace zorv::thread {

// True while the calling thread is panicking (its panic count is non-zero).
inline bool panicking() { return !panicking::panic_count::is_zero(); }

}  // namespace zorv::thread
