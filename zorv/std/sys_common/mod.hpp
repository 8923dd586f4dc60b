// The runtime's one-time shutdown cleanup.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::sys_common {

// Runs once per process, in this order: forgets the program arguments (a later
// `env::args()` is empty), frees the main thread's alternate signal stack, and runs
// the at-exit queue (zorv/std/sys_common/at_exit_imp.hpp). Safe to call several
// times and from several threads: callers that arrive while it runs wait for it to
// finish; calls after it has finished return at once. The runtime entry calls it
// after main returns and `process::exit` before it exits.
ZORV_API void cleanup();

}  // namespace zorv::sys_common

namespace zorv::sys::unix_::stack_overflow::imp {
// The main thread's alternate signal stack (the usable part, after one guard page),
// or null while there is none. The stack-overflow handler sets it when it creates
// the stack; the cleanup unmaps it and leaves the pointer as it is.
extern void* MAIN_ALTSTACK;
// Size of the usable part of the main alternate signal stack, in bytes.
inline constexpr usize MAIN_ALTSTACK_SIZE = 8192;
}  // namespace zorv::sys::unix_::stack_overflow::imp
