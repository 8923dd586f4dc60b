// Heap memory: the exported allocation entry points, `Layout` (size and alignment of
// a block) with its error, `AllocError`, the `Global` allocator, and
// `handle_alloc_error`, which ends the process when an infallible allocation fails.
#pragma once

#include "zorv/core/any.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::alloc {

// Invalid parameters for a layout. Display: "invalid parameters to
// Layout::from_size_align".
struct LayoutError {
  friend constexpr bool operator==(LayoutError, LayoutError) { return true; }
  ZORV_API fmt::Result fmt_display(fmt::Formatter& f) const;
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The size (bytes) and alignment (a non-zero power of two) of a heap block.
struct Layout {
  usize size_;
  usize align_;

  // Fails unless `align` is a power of two and `size` rounded up to it fits in isize.
  static constexpr zorv::Result<Layout, LayoutError> from_size_align(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return Err(LayoutError{});
    if (size > usize(PTRDIFF_MAX) - (align - 1)) return Err(LayoutError{});
    return Ok(Layout{size, align});
  }
  static constexpr Layout from_size_align_unchecked(usize size, usize align) { return {size, align}; }
  template <class T>
  static constexpr Layout new_() {
    return {sizeof(T), alignof(T)};
  }
  // n elements of T; no layout when n × sizeof(T) overflows.
  template <class T>
  static constexpr zorv::Result<Layout, LayoutError> array(usize n) {
    usize bytes;
    if (__builtin_mul_overflow(n, sizeof(T), &bytes)) return Err(LayoutError{});
    return from_size_align(bytes, alignof(T));
  }
  constexpr usize size() const { return size_; }
  constexpr usize align() const { return align_; }
  friend constexpr bool operator==(const Layout&, const Layout&) = default;
  // Layout { size_: n, align_: n }
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// The allocator refused. Display: "memory allocation failed".
struct AllocError {
  friend constexpr bool operator==(AllocError, AllocError) { return true; }
  ZORV_API fmt::Result fmt_display(fmt::Formatter& f) const;
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// Ends the process for a failed infallible allocation of `layout`: runs the
// allocation-error hook (by default a line on descriptor 2), then aborts.
[[noreturn]] ZORV_API void handle_alloc_error(Layout layout);

// The default allocator: the exported entry points.
struct Global {
  static void* alloc(Layout l);
  static void* alloc_zeroed(Layout l);
  static void dealloc(void* p, Layout l);
  static void* realloc(void* p, Layout old, usize new_size);
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;  // "Global"
};

// Frees the block of a boxed object (its destructor has run): objects of size zero
// own no block.
ZORV_API void box_free(void* ptr, const any::DynMeta& meta);

}  // namespace zorv::alloc

extern "C" {
ZORV_API void* __zorv_alloc(zorv::usize size, zorv::usize align);
ZORV_API void __zorv_dealloc(void* ptr, zorv::usize size, zorv::usize align);
ZORV_API void* __zorv_realloc(void* ptr, zorv::usize old_size, zorv::usize align, zorv::usize new_size);
ZORV_API void* __zorv_alloc_zeroed(zorv::usize size, zorv::usize align);
// Runs the allocation-error hook with `layout`, then aborts.
[[noreturn]] ZORV_API void zorv_oom(zorv::alloc::Layout layout);
// The alternative failure handler: panics with "memory allocation of {} bytes failed".
[[noreturn]] ZORV_API void __rdl_oom(zorv::usize size, zorv::usize align);
}

namespace zorv::alloc {
inline void* Global::alloc(Layout l) { return __zorv_alloc(l.size_, l.align_); }
inline void* Global::alloc_zeroed(Layout l) { return __zorv_alloc_zeroed(l.size_, l.align_); }
inline void Global::dealloc(void* p, Layout l) { __zorv_dealloc(p, l.size_, l.align_); }
inline void* Global::realloc(void* p, Layout old, usize new_size) {
  return __zorv_realloc(p, old.size_, old.align_, new_size);
}
}  // namespace zorv::alloc
