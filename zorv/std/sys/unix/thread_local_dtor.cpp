#include "zorv/std/sys/unix/thread_local_dtor.hpp"

#include <atomic>

// Resolved when the library is loaded; null when the C library lacks it. Never
// looked up by name at run time.
extern "C" int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso_symbol) __attribute__((weak));

namespace zorv::sys::unix_::thread_local_dtor {

namespace {
std::atomic<bool> FORCE_FALLBACK{false};
}

bool register_dtor_in(void* object, Dtor dtor, void* dso) {
  if (&__cxa_thread_atexit_impl == nullptr || FORCE_FALLBACK.load(std::memory_order_relaxed)) return false;
  (void)__cxa_thread_atexit_impl(dtor, object, dso);
  return true;
}

namespace internal {
void force_fallback(bool on) { FORCE_FALLBACK.store(on, std::memory_order_relaxed); }
}  // namespace internal

}  // namespace zorv::sys::unix_::thread_local_dtor
