/*
 * Allocates, grows, shrinks and frees raw element buffers without knowing the element type,
 * working from the size, alignment and relocate function in `ElemInfo`. The four reserve entry
 * points share `grow`, which reports failure as a `Result`; the `try_` forms hand that on, while
 * the others pass it to `handle_reserve`, which panics or ends the process. Element counts are not
 * stored here, so callers supply `len` and destroy their own elements before a block is freed.
 */
#include "zorv/alloc/raw_vec.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::raw_vec {

using collections::TryReserveError;
using Reserved = zorv::Result<Unit, TryReserveError>;

namespace {

inline void* dangling_for(const ElemInfo& e) { return reinterpret_cast<void*>(e.align); }

// The layout of `cap` elements, absent when it overflows or exceeds isize.
inline Option<alloc::Layout> array_layout(usize cap, const ElemInfo& e) {
  usize bytes;
  // With 8-byte elements and a 64-bit usize, a cap of 2^61 overflows the product, while 2^60 gives
  // 2^63 bytes, one more than PTRDIFF_MAX; both yield None.
  if (__builtin_mul_overflow(cap, e.size, &bytes) || bytes > usize(PTRDIFF_MAX)) return None;
  return Some(alloc::Layout{bytes, e.align});
}

// Moves the allocated block of `b` (cap > 0) to one of `new_bytes` > 0 bytes, taking
// its first `live` elements along: realloc for bitwise-movable elements, otherwise a
// fresh block, the element moves and a free. Null on allocator failure, leaving `b`
// untouched.
void* resize_block(const Inner& b, usize live, usize new_bytes, const ElemInfo& e) {
  usize old_bytes = b.cap * e.size;
  if (e.relocate == nullptr) return __zorv_realloc(b.ptr, old_bytes, e.align, new_bytes);
  void* p = __zorv_alloc(new_bytes, e.align);
  if (p == nullptr) return nullptr;
  // Relocating also destroys the sources, so the old block holds only raw storage when it is
  // freed.
  e.relocate(p, b.ptr, live);
  __zorv_dealloc(b.ptr, old_bytes, e.align);
  return p;
}

Reserved grow(Inner& b, usize len, usize additional, const ElemInfo& e, bool exact) {
  // Requires len <= cap, or the subtraction wraps and the request looks satisfied. With cap 4, len
  // 4 and additional 1, required is 5: exact growth takes 5, amortized growth takes 8.
  if (b.cap - len >= additional) return Ok();
  usize required;
  if (__builtin_add_overflow(len, additional, &required)) return Err(TryReserveError::capacity_overflow());
  usize cap = exact ? required : amortized_capacity(b.cap, required, e.size);
  Option<alloc::Layout> layout = array_layout(cap, e);
  if (layout.is_none()) return Err(TryReserveError::capacity_overflow());
  // Past the early return additional > 0, so cap >= 1 and the block is never empty.
  void* p = b.cap > 0 ? resize_block(b, len, layout->size_, e) : __zorv_alloc(layout->size_, e.align);
  if (p == nullptr) return Err(TryReserveError::alloc_error(*layout));
  // Both fields change only after the allocation succeeded, so every error return leaves the
  // buffer usable as it was.
  b.ptr = p;
  b.cap = cap;
  return Ok();
}

inline void handle_reserve(Reserved r) {
  if (r.is_ok()) [[likely]]
    return;
  const TryReserveError& err = r.error();
  if (err.is_capacity_overflow()) capacity_overflow();
  alloc::handle_alloc_error(err.layout());
}

}  // namespace

void capacity_overflow() { panicking::panic("capacity overflow", panic::Location::caller()); }

Inner allocate_in(usize capacity, bool zeroed, const ElemInfo& e) {
  Option<alloc::Layout> layout = array_layout(capacity, e);
  if (layout.is_none()) capacity_overflow();
  // Zero bytes never reach the allocator; the aligned non-null pointer stands in for a block.
  if (layout->size_ == 0) return {dangling_for(e), capacity};
  void* p = zeroed ? __zorv_alloc_zeroed(layout->size_, e.align) : __zorv_alloc(layout->size_, e.align);
  if (p == nullptr) alloc::handle_alloc_error(*layout);
  return {p, layout->size_ / e.size};
}

void reserve(Inner& b, usize len, usize additional, const ElemInfo& e) {
  handle_reserve(grow(b, len, additional, e, false));
}
void reserve_exact(Inner& b, usize len, usize additional, const ElemInfo& e) {
  handle_reserve(grow(b, len, additional, e, true));
}
Reserved try_reserve(Inner& b, usize len, usize additional, const ElemInfo& e) {
  return grow(b, len, additional, e, false);
}
Reserved try_reserve_exact(Inner& b, usize len, usize additional, const ElemInfo& e) {
  return grow(b, len, additional, e, true);
}

void shrink_to_fit(Inner& b, usize amount, const ElemInfo& e) {
  ZORV_ASSERT(amount <= b.cap, "Tried to shrink to a larger capacity");
  if (b.cap == 0) return;
  usize old_bytes = b.cap * e.size;
  // Handled apart because `resize_block` needs a non-zero new size. Nothing is relocated or
  // destroyed here, so no live elements may remain.
  if (amount == 0) {
    __zorv_dealloc(b.ptr, old_bytes, e.align);
    b = {dangling_for(e), 0};
    return;
  }
  usize new_bytes = amount * e.size;
  // With a relocate function, exactly `amount` elements are moved, so that many must be live and
  // any beyond them already destroyed.
  void* p = resize_block(b, amount, new_bytes, e);
  if (p == nullptr) alloc::handle_alloc_error(alloc::Layout{new_bytes, e.align});
  b = {p, amount};
}

// Leaves `b` unchanged, so the caller must overwrite or abandon it; a second call would free the
// same block again.
void free(Inner& b, const ElemInfo& e) {
  if (b.cap > 0) __zorv_dealloc(b.ptr, b.cap * e.size, e.align);
}

}  // namespace zorv::raw_vec

namespace zorv::collections {

fmt::Result TryReserveError::fmt_display(fmt::Formatter& f) const {
  ZORV_TRY(f.write_str("memory allocation failed"));
  return f.write_str(is_capacity_overflow() ? " because the computed capacity exceeded the collection's maximum"
                                            : " because the memory allocator returned a error");
}

fmt::Result TryReserveError::fmt_debug(fmt::Formatter& f) const {
  if (is_capacity_overflow()) return f.write_str("CapacityOverflow");
  return f.debug_struct("AllocError").field("layout", layout_).field("non_exhaustive", Unit{}).finish();
}

}  // namespace zorv::collections
