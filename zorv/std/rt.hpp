// The runtime entry and the start shim.
//
// A program defines its main function and names it with ZORV_MAIN:
//
//   #include "zorv/prelude.hpp"
//
//   int run() {
//     zorv::println("Hello, world!");
//     return 0;
//   }
//   ZORV_MAIN(run)
//
// The function takes nothing and returns void, int, or a Result whose error has a
// Debug form (see process::Termination in zorv/std/process.hpp). ZORV_MAIN expands
// to the C `main`, which calls `rt::lang_start_internal`: the standard descriptors
// are made safe (closed ones reopened on /dev/null), SIGPIPE is ignored, the
// calling thread is registered as the thread named "main", the function runs, and
// then the shutdown cleanup (the at-exit queue) runs before the status is returned.
#pragma once

#include <type_traits>

#include "zorv/std/process.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

namespace zorv::rt {

// A reference to the program's main, type-erased: `call(object)` runs it and gives
// the exit status.
struct MainFn {
  i32 (*call)(const void* object);
  const void* object;
};

// Prepares the process, runs `main` and cleans up; returns main's status
// sign-extended. `argc` and `argv` are not used: the arguments were captured when
// the library was loaded.
ZORV_API isize lang_start_internal(const MainFn& main, isize argc, const u8* const* argv);

// The shutdown cleanup. Runs once per process, in this order: forgets the program
// arguments (a later `env::args()` is empty), frees the main thread's alternate
// signal stack, and runs the at-exit queue (zorv/std/sys_common/at_exit_imp.hpp).
// Safe to call several times and from several threads: callers that arrive while it
// runs wait for it to finish; calls after it has finished return at once. The runtime
// entry calls it after main returns and `process::exit` before it exits.
ZORV_API void cleanup();

template <class F>
concept MainFunction = std::is_invocable_v<const F&> &&
                       (std::is_void_v<std::invoke_result_t<const F&>> ||
                        requires(std::invoke_result_t<const F&> r) {
                          { process::Termination<std::invoke_result_t<const F&>>::report(std::move(r)) };
                        });

// Runs `main` inside the short-backtrace marker frame and turns its result into the
// exit status through process::Termination.
template <class F>
isize lang_start(F main, isize argc, char** argv) {
  static_assert(MainFunction<F>,
                "the main function must take no arguments and return void, int, or a Result whose error "
                "has a Debug form (or a type with a process::Termination)");
  MainFn erased{[](const void* object) -> i32 {
                  const F& f = *static_cast<const F*>(object);
                  using R = std::invoke_result_t<const F&>;
                  if constexpr (std::is_void_v<R>) {
                    sys_common::backtrace::begin_short_backtrace(f);
                    return 0;
                  } else {
                    return process::Termination<R>::report(sys_common::backtrace::begin_short_backtrace(f));
                  }
                },
                &main};
  return lang_start_internal(erased, argc, reinterpret_cast<const u8* const*>(argv));
}

}  // namespace zorv::rt

// Defines the C `main` of a program whose main function is `fn`.
#define ZORV_MAIN(fn)                                                \
  int main(int argc, char** argv) {                                  \
    return static_cast<int>(::zorv::rt::lang_start(fn, argc, argv)); \
  }
