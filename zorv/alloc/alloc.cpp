/*
 * Supplies the texts of the allocation types and the two ends of a block's life: freeing a boxed
 * object and reporting a failed allocation. A failure passes from handle_alloc_error through
 * __zorv_alloc_error_handler and __rg_oom to zorv_oom, and no step returns. The layout crosses the
 * C entry points as two plain numbers and is rebuilt at the end.
 */
#include "zorv/alloc/alloc.hpp"

extern "C" [[noreturn]] void __zorv_alloc_error_handler(zorv::usize size, zorv::usize align);

namespace zorv::alloc {

fmt::Result LayoutError::fmt_display(fmt::Formatter& f) const {
  return f.write_str("invalid parameters to Layout::from_size_align");
}
fmt::Result LayoutError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("LayoutError").field("private", Unit{}).finish();
}
fmt::Result Layout::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Layout").field("size_", size_).field("align_", align_).finish();
}
fmt::Result AllocError::fmt_display(fmt::Formatter& f) const { return f.write_str("memory allocation failed"); }
fmt::Result AllocError::fmt_debug(fmt::Formatter& f) const { return f.write_str("AllocError"); }
fmt::Result Global::fmt_debug(fmt::Formatter& f) const { return f.write_str("Global"); }

void handle_alloc_error(Layout layout) { __zorv_alloc_error_handler(layout.size_, layout.align_); }

void box_free(void* ptr, const any::DynMeta& meta) {
  // Size and alignment come from the object's metadata because the pointer's static type is lost.
  if (meta.size != 0) __zorv_dealloc(ptr, meta.size, meta.align);
}

}  // namespace zorv::alloc

// The handler behind handle_alloc_error, and the default it forwards to, which
// reports through zorv_oom.
extern "C" [[noreturn]] void __rg_oom(zorv::usize size, zorv::usize align) {
  // Unchecked, as the numbers passed on by handle_alloc_error already come from a Layout.
  zorv_oom(zorv::alloc::Layout::from_size_align_unchecked(size, align));
}
extern "C" void __zorv_alloc_error_handler(zorv::usize size, zorv::usize align) { __rg_oom(size, align); }
