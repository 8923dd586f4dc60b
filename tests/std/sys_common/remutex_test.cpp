// The re-entrant mutex: the holder may lock again, other threads wait.
#include <gtest/gtest.h>

#include <thread>

#include "zorv/std/sys_common/remutex.hpp"

TEST(ReentrantMutex, HolderMayLockAgainOthersWait) {
  static zorv::sys_common::remutex::ReentrantMutex<int> M(9);
  M.init();
  {
    auto a = M.lock();
    auto b = M.lock();  // the holder locks again
    auto c = M.try_lock();
    ASSERT_TRUE(c.is_some());
    EXPECT_EQ(*a + *b + **c, 27);
    std::thread([] { EXPECT_TRUE(M.try_lock().is_none()); }).join();
  }
  // Every lock had its own unlock: another thread gets it now.
  std::thread([] { EXPECT_TRUE(M.try_lock().is_some()); }).join();
}
