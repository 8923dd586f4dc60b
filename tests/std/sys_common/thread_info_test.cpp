// The per-thread record: it is filled once.
#include <gtest/gtest.h>

#include "zorv/std/sys_common/thread_info.hpp"
#include "zorv/std/thread/thread.hpp"

TEST(ThreadInfoDeathTest, SetOnAFilledRecordPanics) {
  EXPECT_DEATH(
      {
        (void)zorv::thread::current();  // fills the record lazily
        zorv::sys_common::thread_info::set(zorv::None, zorv::thread::Thread(zorv::None));
      },
      "panicked at 'assertion failed: c.borrow\\(\\).is_none\\(\\)'");
}
