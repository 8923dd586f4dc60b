// What the library knows about the calling thread. Until threads have their own
// handles this records only whether the calling thread is the main thread that the
// runtime entry registered.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::sys_common::thread_info {

// The current thread's name: "main" on the main thread once the runtime entry has
// registered it, absent otherwise.
ZORV_API Option<Str> current_thread_name();
// Registers the calling thread as the main thread, named "main".
ZORV_API void set_main_thread();

}  // namespace zorv::sys_common::thread_info
