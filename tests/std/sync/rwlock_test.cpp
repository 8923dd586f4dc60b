// RwLock: shared and exclusive access, the self-deadlock panics, poisoning.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/std/sync/rwlock.hpp"
#include "zorv/std/sys_common/rwlock.hpp"

using zorv_test::debug;
using zorv_test::display;

using zorv::sync::RwLock;

TEST(RwLock, ReadersShareWritersExclude) {
  RwLock<int> l(1);
  {
    auto r1 = l.read().unwrap();
    auto r2 = l.read().unwrap();  // the same thread, twice
    EXPECT_EQ(*r1 + *r2, 2);
    std::thread([&] {
      EXPECT_TRUE(l.try_read().is_ok());
      auto w = l.try_write();
      ASSERT_TRUE(w.is_err());
      EXPECT_TRUE(w.error().is_would_block());
    }).join();
    EXPECT_TRUE(l.try_write().is_err());  // this thread reads
    EXPECT_EQ(debug(l), "RwLock { data: 1, poisoned: false, .. }");
  }
  {
    // The read guards went away with the block above. Were one still alive, this thread would be
    // asking for exclusive access while it reads.
    auto w = l.write().unwrap();
    *w = 5;
    // Re-entry that would deadlock is refused by the non-blocking forms.
    EXPECT_TRUE(l.try_read().error().is_would_block());
    EXPECT_TRUE(l.try_write().error().is_would_block());
    std::thread([&] {
      EXPECT_TRUE(l.try_read().is_err());
      // Formatting does not wait for the writer: it prints a placeholder, whereas under the read
      // guards above it could show the value.
      EXPECT_EQ(debug(l), "RwLock { data: <locked>, poisoned: false, .. }");
    }).join();
  }
  // The guard is a temporary that is released at the end of this statement, so no guard refers to
  // the lock when into_inner moves the value out.
  EXPECT_EQ(*l.read().unwrap(), 5);
  EXPECT_EQ(std::move(l).into_inner().unwrap(), 5);
}

TEST(RwLockDeathTest, ReentryWhileWritingPanics) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and so convert to a plain function pointer; each case makes its
    // own lock inside the child process.
    void (*op)();
    const char* message;
  } cases[] = {
      {"read after write",
       [] {
         RwLock<int> l(0);
         auto w = l.write().unwrap();
         (void)l.read();
       },
       "rwlock read lock would result in deadlock"},
      {"write after write",
       [] {
         RwLock<int> l(0);
         auto w = l.write().unwrap();
         (void)l.write();
       },
       "rwlock write lock would result in deadlock"},
      {"static lock, read after write",
       [] {
         static zorv::sys_common::rwlock::RWLock L;
         // The raw lock is used without guards, so nothing unlocks it before the read. It stays
         // locked only in the child process.
         L.write();
         L.read();
       },
       "rwlock read lock would result in deadlock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message becomes part of a regular expression, and the location must be in
    // sys/unix/rwlock, with any line and column accepted.
    EXPECT_DEATH(c.op(), std::string("panicked at '") + c.message + "', zorv/std/sys/unix/rwlock:[0-9]+:[0-9]+");
  }
}

TEST(RwLock, WriterReleasedWhilePanickingPoisonsReadersDoNot) {
  RwLock<int> l(1);
  std::thread([&] {
    auto r = l.read().unwrap();
    zorv::panicking::panic_count::increase();
    { auto dropped = std::move(r); }
    zorv::panicking::panic_count::decrease();
  }).join();
  EXPECT_FALSE(l.is_poisoned());

  std::thread([&] {
    auto w = l.write().unwrap();
    *w = 2;
    // The count goes up after the guard is taken and comes down after it is dropped, as when a
    // panic unwinds through a writer.
    zorv::panicking::panic_count::increase();
    { auto dropped = std::move(w); }
    zorv::panicking::panic_count::decrease();
  }).join();
  EXPECT_TRUE(l.is_poisoned());
  auto r = l.read();
  ASSERT_TRUE(r.is_err());
  // The guard taken out of the error is a temporary and is released here, so the write() below
  // does not meet this thread's own read lock.
  EXPECT_EQ(*std::move(r).unwrap_err().into_inner(), 2);
  auto w = l.write();
  ASSERT_TRUE(w.is_err());  // the lock was released on every path
  // The error in w still holds the write guard, which is why the data shows as locked.
  EXPECT_EQ(debug(l), "RwLock { data: <locked>, poisoned: true, .. }");
}
