// The panic report's side of backtraces: the marker frames, the ZORV_BACKTRACE
// setting, and the lock and printer of panic backtraces.
//
// The runtime entry runs main through `__zorv_begin_short_backtrace`, and the panic
// machinery runs the hook inside `__zorv_end_short_backtrace`: both are exported,
// never inlined functions whose frames stay on the stack while their callee runs. A
// printed short backtrace shows the frames between the two, so neither the
// runtime's start-up frames nor the panic machinery are shown.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/std/backtrace_rs/print.hpp"
#include "zorv/std/sys_common/mutex.hpp"

extern "C" {
// Calls `f(data)`. The call is not a tail call, so this frame is present for as
// long as `f` runs.
ZORV_API void __zorv_begin_short_backtrace(void (*f)(void*), void* data);
// The same, marking where the frames of a panic's machinery end.
ZORV_API void __zorv_end_short_backtrace(void (*f)(void*), void* data);
}

namespace zorv::sys_common::backtrace {

// Runs `f` inside the marker frame and returns its result.
template <class F>
std::invoke_result_t<F&> begin_short_backtrace(F& f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    __zorv_begin_short_backtrace([](void* p) { (*static_cast<F*>(p))(); },
                                 const_cast<void*>(static_cast<const void*>(&f)));
  } else {
    struct Call {
      F* f;
      Option<R> result;
    } call{&f, None};
    __zorv_begin_short_backtrace([](void* p) {
      Call* c = static_cast<Call*>(p);
      c->result = Some((*c->f)());
    }, &call);
    return std::move(*call.result);
  }
}

}  // namespace zorv::sys_common::backtrace

namespace zorv::sys_common::backtrace {

// The panic-backtrace setting, from the ZORV_BACKTRACE environment variable.
enum class BacktraceStyle : u8 {
  // ZORV_BACKTRACE is unset or "0": no backtrace, and the panic report's note line.
  RuntimeDisabled,
  // Any other value (including the empty string): a short backtrace.
  Short,
  // "full": a full backtrace.
  Full,
  // No backtrace and no note.
  Disabled,
};

// Reads ZORV_BACKTRACE on the first call and remembers the answer for the
// process (a race reads it twice and both compute the same answer).
BacktraceStyle zorv_backtrace_env();

// The process-wide lock held for every stack walk, symbol lookup and printed
// backtrace. Not re-entrant.
ZORV_API sys_common::mutex::StaticMutexGuard lock();

// In short panic backtraces, frames past this index are not walked.
inline constexpr usize MAX_NB_FRAMES = 100;

// Prints the calling thread's backtrace for a panic report onto `w`, under `lock()`:
// "stack backtrace:\n", the frames, and in short form the closing note "note: Some
// details are omitted, run with `ZORV_BACKTRACE=full` for a verbose backtrace.\n".
// The short form shows only the frames between the innermost
// `__zorv_end_short_backtrace` and the next `__zorv_begin_short_backtrace` (at most
// the first 101 frames walked); the full form shows every frame. A failing writer
// ends the walk and its error is returned.
ZORV_API fmt::Result print(fmt::Write& w, backtrace_rs::PrintFmt format);

// Prints a file name of a backtrace: in short form an absolute path below `cwd` as
// "./" and the rest (when the rest is UTF-8), otherwise the path as it is (invalid
// UTF-8 replaced); a wide name as "<unknown>".
fmt::Result output_filename(fmt::Formatter& f, backtrace_rs::BytesOrWideString file,
                                     backtrace_rs::PrintFmt format, Option<Slice<const u8>> cwd);

namespace internal {
// `f(data)` for a callable object of type F at `data`: one frame (a lambda turned
// into a function pointer may cost two), which keeps a panic's unwinding short.
template <class F>
void call_erased(void* data) {
  (*static_cast<F*>(data))();
}
}  // namespace internal

// Runs `f` inside the end marker frame (`f` may not return).
template <class F>
void end_short_backtrace(F& f) {
  __zorv_end_short_backtrace(&internal::call_erased<F>, static_cast<void*>(&f));
}

}  // namespace zorv::sys_common::backtrace
