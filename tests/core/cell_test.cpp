// RefCell: shared borrows coexist, conflicting borrows are reported or panic.
#include <gtest/gtest.h>

#include "zorv/core/cell.hpp"

// A borrow lasts as long as its guard object, so the inner scopes decide which borrows overlap.
// The try_ forms turn a conflict into an error, while the plain ones panic.
TEST(RefCell, SharedBorrowsCoexistAndConflictsAreReported) {
  zorv::cell::RefCell<int> c(1);
  {
    auto a = c.borrow();
    auto b = c.borrow();
    EXPECT_EQ(*a + *b, 2);
    EXPECT_TRUE(c.try_borrow_mut().is_err());
  }
  {
    auto w = c.borrow_mut();
    *w = 5;
    EXPECT_TRUE(c.try_borrow().is_err());
  }
  // The temporary guard dies at the end of this statement, which frees the cell for the mutable
  // borrow below.
  EXPECT_EQ(*c.borrow(), 5);
  EXPECT_TRUE(c.try_borrow_mut().is_ok());
}

TEST(RefCellDeathTest, ConflictingBorrowsPanic) {
  zorv::cell::RefCell<int> c(1);
  EXPECT_DEATH(
      {
        auto r = c.borrow();
        auto w = c.borrow_mut();
      },
      "panicked at 'already borrowed: BorrowMutError'");
  EXPECT_DEATH(
      {
        auto w = c.borrow_mut();
        auto r = c.borrow();
      },
      "panicked at 'already mutably borrowed: BorrowError'");
}
