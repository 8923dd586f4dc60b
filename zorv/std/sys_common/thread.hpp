// The default stack size of spawned threads.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::sys_common::thread {

// The stack size for threads whose builder names none: ZORV_MIN_STACK when it holds
// a whole decimal number (no sign, no spaces), else 2 MiB. Read once; later changes
// to the environment are not seen.
ZORV_API usize min_stack();

inline constexpr usize DEFAULT_MIN_STACK = 2 * 1024 * 1024;

}  // namespace zorv::sys_common::thread
