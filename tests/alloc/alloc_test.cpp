// Layouts and the allocation error types.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/show.hpp"
#include "zorv/alloc/alloc.hpp"
#include "zorv/std/alloc.hpp"

using zorv::usize;
using zorv::alloc::Layout;
using zorv_test::debug;
using zorv_test::display;

TEST(Layout, ValidationAndTexts) {
  EXPECT_TRUE(Layout::from_size_align(16, 8).is_ok());
  // A size of zero is a valid layout; only the alignment is restricted here, since 0 and the
  // non-power-of-two 12 are both refused below.
  EXPECT_TRUE(Layout::from_size_align(0, 1).is_ok());
  EXPECT_TRUE(Layout::from_size_align(16, 0).is_err());
  EXPECT_TRUE(Layout::from_size_align(16, 12).is_err());
  // The size alone still fits in ptrdiff_t, but rounding it up to a multiple of 8 gives
  // PTRDIFF_MAX + 1.
  EXPECT_TRUE(Layout::from_size_align(usize(PTRDIFF_MAX), 8).is_err());
  // At 8 bytes an element this needs nearly twice SIZE_MAX, so the multiplication overflows and
  // must give an error, not a wrapped size.
  EXPECT_TRUE(Layout::array<zorv::u64>(SIZE_MAX / 4).is_err());
  EXPECT_EQ(Layout::array<zorv::u32>(3).unwrap(), (Layout{12, 4}));

  // These comparisons are exact, so renaming a field changes the expected Debug text, trailing
  // underscores included.
  EXPECT_EQ(debug(Layout{24, 8}), "Layout { size_: 24, align_: 8 }");
  EXPECT_EQ(display(zorv::alloc::LayoutError{}), "invalid parameters to Layout::from_size_align");
  EXPECT_EQ(debug(zorv::alloc::LayoutError{}), "LayoutError { private: () }");
  EXPECT_EQ(display(zorv::alloc::AllocError{}), "memory allocation failed");
  EXPECT_EQ(debug(zorv::alloc::AllocError{}), "AllocError");
  EXPECT_EQ(zorv_test::str(zorv::format("{:?} {:?}", zorv::alloc::Global{}, zorv::alloc::System{})), "Global System");
}
