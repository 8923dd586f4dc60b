// The process-wide allocation policy: the system allocator behind the exported
// entry points, and the allocation-error hook that runs before the process aborts
// on a failed allocation.
#pragma once

#include "zorv/alloc/alloc.hpp"

namespace zorv::alloc {

// The C library's allocator (malloc, calloc, realloc, posix_memalign for alignments
// above 16 or above the size). Debug: "System".
struct System {
  ZORV_API static void* alloc(Layout l);
  ZORV_API static void* alloc_zeroed(Layout l);
  ZORV_API static void dealloc(void* p, Layout l);
  ZORV_API static void* realloc(void* p, Layout old, usize new_size);
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

using AllocErrorHook = void (*)(Layout);

// Installs `hook` (the previous one is discarded); it runs on every failed
// infallible allocation, after which the process aborts even if it returns.
ZORV_API void set_alloc_error_hook(AllocErrorHook hook);
// Removes the hook, returning it, or `default_alloc_error_hook` if none was set.
ZORV_API AllocErrorHook take_alloc_error_hook();
// Prints "memory allocation of {size} bytes failed\n" on descriptor 2.
ZORV_API void default_alloc_error_hook(Layout layout);

}  // namespace zorv::alloc

namespace zorv::sys_common::alloc {
// Reallocation by allocate-copy-free, for alignments realloc cannot keep.
void* realloc_fallback(void* ptr, zorv::alloc::Layout old, usize new_size);
}  // namespace zorv::sys_common::alloc
