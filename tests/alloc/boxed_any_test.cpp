// BoxAny: downcasting by type, ownership through moves and failed downcasts, and
// empty types that own no block.
#include <gtest/gtest.h>

#include <utility>

#include "tests/support/dropped.hpp"
#include "zorv/alloc/boxed_any.hpp"

using namespace zorv;
using zorv_test::Dropped;

TEST(BoxAny, DowncastAndOwnership) {
  int drops = 0;
  {
    BoxAny b{Dropped(&drops)};
    EXPECT_TRUE(b.is<Dropped>());
    EXPECT_FALSE(b.is<int>());
    auto wrong = std::move(b).downcast<int>();
    ASSERT_TRUE(wrong.is_err());
    BoxAny back = std::move(wrong.error());
    EXPECT_TRUE(back.is<Dropped>());
    BoxAny moved = std::move(back);
    EXPECT_EQ(back.type_id(), any::TypeId{0});
    EXPECT_EQ(drops, 0);
  }
  EXPECT_EQ(drops, 1);
  // An empty type owns no block but still downcasts to a real box.
  BoxAny unit(Unit{});
  EXPECT_TRUE(unit.is<Unit>());
  auto u = std::move(unit).downcast<Unit>();
  EXPECT_TRUE(u.is_ok());
}
