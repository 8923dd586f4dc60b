// `TryReserveError`: why a fallible reservation failed, either `CapacityOverflow`
// (the capacity cannot be represented) or `AllocError` (the allocator refused the
// layout it carries). Display: "memory allocation failed" and the reason.
#pragma once

#include "zorv/alloc/alloc.hpp"

namespace zorv::collections {

class ZORV_API TryReserveError {
 public:
  static constexpr TryReserveError capacity_overflow() { return TryReserveError(alloc::Layout{0, 0}); }
  static constexpr TryReserveError alloc_error(alloc::Layout layout) { return TryReserveError(layout); }

  // The case is told apart by the stored alignment: zero means CapacityOverflow.
  constexpr bool is_capacity_overflow() const { return layout_.align_ == 0; }
  // The refused layout of the AllocError case.
  constexpr alloc::Layout layout() const { return layout_; }

  friend constexpr bool operator==(const TryReserveError&, const TryReserveError&) = default;
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "CapacityOverflow", or AllocError { layout: ..., non_exhaustive: () }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr explicit TryReserveError(alloc::Layout l) : layout_(l) {}
  alloc::Layout layout_;
};

}  // namespace zorv::collections
