// Thread-exit destructors through the C library's `__cxa_thread_atexit_impl`, when it
// has one. zorv/std/sys_common/thread_local_dtor.hpp falls back to its own list.
#pragma once

#include "zorv/core/types.hpp"

extern "C" {
// The address that identifies the calling module (the program or a shared object);
// every module has its own, provided by the C runtime's start files.
extern void* __dso_handle __attribute__((visibility("hidden")));
}

namespace zorv::sys::unix_::thread_local_dtor {

using Dtor = void (*)(void*);

// Asks the C library to run `dtor(object)` when the calling thread exits; false,
// with nothing registered, when it cannot (or the fallback is forced). `dso` names
// the module whose code `dtor` is: the C library keeps that module loaded until the
// destructor has run.
ZORV_API bool register_dtor_in(void* object, Dtor dtor, void* dso);

namespace internal {
// For tests: make every later registration take the fallback list even when the C
// library can register destructors itself.
void force_fallback(bool on);
}  // namespace internal

}  // namespace zorv::sys::unix_::thread_local_dtor
