/*
 * Holds the panics of the inline `Fp` operations and its debug text; the operations do the
 * checking and call here once a check has failed.
 */
#include "zorv/core/num/diy_float.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"

namespace zorv::num::diy_float {

namespace internal {

void exponent_overflow(bool add, const panic::Location& loc) {
  panicking::panic(add ? "attempt to add with overflow" : "attempt to subtract with overflow", loc);
}

// For example, shifting mantissa 3 left by 63 and back leaves 1, so `back` is 1 and `f` is 3.
void lost_bits(u64 back, u64 f, const panic::Location& loc) {
  panicking::assert_failed_typed(true, back, f, panicking::assert_message(), loc);
}

void negative_edelta(const panic::Location& loc) { panicking::panic("assertion failed: edelta >= 0", loc); }

}  // namespace internal

fmt::Result Fp::fmt_debug(fmt::Formatter& fm) const {
  return fm.debug_struct("Fp").field("f", f).field("e", e).finish();
}

}  // namespace zorv::num::diy_float
