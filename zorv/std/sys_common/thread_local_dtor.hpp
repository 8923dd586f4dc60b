// The fallback list of thread-exit destructors, for C libraries that cannot
// register per-thread destructors themselves.
//
// Each thread that registers one gets a heap-allocated list, reached through one
// process-wide OS key (`DTORS`). When the thread exits the OS key's destructor
// (`run_dtors`) calls every destructor in registration order; destructors that
// register further destructors start a new list, which runs in a further pass.
#pragma once

#include "zorv/std/sys/unix/thread_local_dtor.hpp"

namespace zorv::sys_common::thread_local_dtor {

using Dtor = void (*)(void*);

// Arranges for `dtor(object)` to run when the calling thread exits.
ZORV_API void register_dtor_fallback(void* object, Dtor dtor);
// The OS key's destructor: runs and frees `list`, then every list registered while
// it ran.
ZORV_API void run_dtors(void* list);

// Arranges for `dtor(object)` to run when the calling thread exits: through the C
// library when it can, else through the fallback list. The destructor belongs to
// the calling module, which the C library keeps loaded until it has run.
inline void register_dtor(void* object, Dtor dtor) {
  if (!sys::unix_::thread_local_dtor::register_dtor_in(object, dtor, &__dso_handle)) register_dtor_fallback(object, dtor);
}

}  // namespace zorv::sys_common::thread_local_dtor
