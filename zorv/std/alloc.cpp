/*
 * Serves allocations from the C library and handles failed ones. The exported __zorv_ functions
 * and the System methods both forward to the __rdl_ functions, which choose between the malloc
 * family and posix_memalign by size and alignment. Blocks of both kinds are released with free, so
 * deallocation ignores size and alignment. A failed allocation comes back as null; zorv_oom then
 * runs the hook held in one atomic and aborts.
 */
#include "zorv/std/alloc.hpp"

#include <atomic>
#include <cstdlib>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/process.hpp"
#include "zorv/std/sys_common/util.hpp"

namespace {
// The alignment malloc guarantees on this platform.
constexpr zorv::usize MIN_ALIGN = 16;

// The size counts as well as the alignment: 32 bytes at 16 go to malloc, but 8 bytes at 16 and 64
// bytes at 32 go to posix_memalign.
inline bool malloc_aligns(zorv::usize size, zorv::usize align) { return align <= MIN_ALIGN && align <= size; }

// The alignment must be a power of two. Raising 1, 2 or 4 to the pointer size still satisfies the
// request, since a multiple of 8 is a multiple of each.
void* aligned_malloc(zorv::usize size, zorv::usize align) {
  void* p = nullptr;
  // posix_memalign accepts no alignment below the size of a pointer.
  if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, size) != 0) return nullptr;
  return p;
}

std::atomic<zorv::alloc::AllocErrorHook> HOOK{nullptr};
}  // namespace

extern "C" {

void* __rdl_alloc(zorv::usize size, zorv::usize align) {
  if (malloc_aligns(size, align)) return std::malloc(size);
  return aligned_malloc(size, align);
}

void* __rdl_alloc_zeroed(zorv::usize size, zorv::usize align) {
  if (malloc_aligns(size, align)) return std::calloc(size, 1);
  void* p = aligned_malloc(size, align);
  // Unlike calloc, posix_memalign leaves the contents unspecified, so they are cleared here.
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void __rdl_dealloc(void* ptr, zorv::usize, zorv::usize) { std::free(ptr); }

void* __rdl_realloc(void* ptr, zorv::usize old_size, zorv::usize align, zorv::usize new_size) {
  // The new size decides, because realloc promises only malloc's alignment for the result.
  // Shrinking 64 bytes to 8 at alignment 16 therefore takes the fallback.
  if (malloc_aligns(new_size, align)) return std::realloc(ptr, new_size);
  return zorv::sys_common::alloc::realloc_fallback(ptr, zorv::alloc::Layout{old_size, align}, new_size);
}

void* __zorv_alloc(zorv::usize size, zorv::usize align) { return __rdl_alloc(size, align); }
void __zorv_dealloc(void* ptr, zorv::usize size, zorv::usize align) { __rdl_dealloc(ptr, size, align); }
void* __zorv_realloc(void* ptr, zorv::usize old_size, zorv::usize align, zorv::usize new_size) {
  return __rdl_realloc(ptr, old_size, align, new_size);
}
void* __zorv_alloc_zeroed(zorv::usize size, zorv::usize align) { return __rdl_alloc_zeroed(size, align); }

void zorv_oom(zorv::alloc::Layout layout) {
  zorv::alloc::AllocErrorHook hook = HOOK.load(std::memory_order_seq_cst);
  (hook != nullptr ? hook : zorv::alloc::default_alloc_error_hook)(layout);
  zorv::process::abort();
}

// Reports the failure as a panic and does not consult the hook, unlike zorv_oom.
void __rdl_oom(zorv::usize size, zorv::usize) { ZORV_PANIC("memory allocation of {} bytes failed", size); }

}  // extern "C"

namespace zorv::alloc {

void* System::alloc(Layout l) { return __rdl_alloc(l.size_, l.align_); }
void* System::alloc_zeroed(Layout l) { return __rdl_alloc_zeroed(l.size_, l.align_); }
void System::dealloc(void* p, Layout l) { __rdl_dealloc(p, l.size_, l.align_); }
void* System::realloc(void* p, Layout old, usize new_size) { return __rdl_realloc(p, old.size_, old.align_, new_size); }
fmt::Result System::fmt_debug(fmt::Formatter& f) const { return f.write_str("System"); }

// A null hook brings back the default, since zorv_oom reads null as none set.
void set_alloc_error_hook(AllocErrorHook hook) { HOOK.exchange(hook, std::memory_order_seq_cst); }

AllocErrorHook take_alloc_error_hook() {
  AllocErrorHook old = HOOK.exchange(nullptr, std::memory_order_seq_cst);
  return old != nullptr ? old : default_alloc_error_hook;
}

void default_alloc_error_hook(Layout layout) {
  sys_common::util::dumb_print("memory allocation of {} bytes failed\n", layout.size_);
}

}  // namespace zorv::alloc

namespace zorv::sys_common::alloc {
// If the new allocation fails, the old block stays valid and still belongs to the caller, as with
// realloc. Only the smaller size is copied: 16 bytes when growing from 16 to 64, 8 when shrinking
// from 64 to 8.
void* realloc_fallback(void* ptr, zorv::alloc::Layout old, usize new_size) {
  void* p = __rdl_alloc(new_size, old.align_);
  if (p == nullptr) return nullptr;
  std::memcpy(p, ptr, old.size_ < new_size ? old.size_ : new_size);
  std::free(ptr);
  return p;
}
}  // namespace zorv::sys_common::alloc
