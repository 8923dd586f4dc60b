#include "zorv/std/sys_common/backtrace.hpp"

extern "C" [[gnu::noinline]] void __zorv_begin_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call above from becoming a tail call that would drop this frame.
  asm volatile("" ::: "memory");
}
