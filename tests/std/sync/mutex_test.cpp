// Mutex, its guard and poisoning.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/sync.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/std/sync/condvar.hpp"
#include "zorv/std/sync/mutex.hpp"

using zorv_test::debug;
using zorv_test::display;

using zorv::sync::Mutex;
using zorv::sync::MutexGuard;
namespace panic_count = zorv::panicking::panic_count;

namespace {
// Marks the calling thread as panicking for the lifetime of the object, as an
// unwinding panic does while it runs the destructors of the frames it leaves.
struct Panicking {
  Panicking() { panic_count::increase(); }
  ~Panicking() { panic_count::decrease(); }
};
}  // namespace

TEST(Mutex, ExcludesAcrossThreads) {
  zorv::Arc<Mutex<zorv::u64>> m(Mutex<zorv::u64>(0));
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([m = m.clone()] {
      for (int i = 0; i < 20000; ++i) {
        MutexGuard<zorv::u64> g = m->lock().unwrap();
        zorv::u64 v = *g;  // a torn read-modify-write would lose counts
        *g = v + 1;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(*m->lock().unwrap(), 80000u);
}

TEST(Mutex, TryLockReportsWouldBlockWhileHeldElsewhere) {
  Mutex<int> m(5);
  {
    auto g = m.lock().unwrap();
    std::thread([&] {
      auto r = m.try_lock();
      ASSERT_TRUE(r.is_err());
      EXPECT_TRUE(r.error().is_would_block());
      EXPECT_EQ(debug(r.error()), "WouldBlock");
      EXPECT_EQ(debug(m), "Mutex { data: <locked>, poisoned: false, .. }");
    }).join();
  }
  auto r = m.try_lock();
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(*r.value(), 5);
}

TEST(Mutex, DebugAndGuardForms) {
  Mutex<int> m(3);
  EXPECT_EQ(debug(m), "Mutex { data: 3, poisoned: false, .. }");
  auto g = m.lock().unwrap();
  EXPECT_EQ(debug(g), "3");
  EXPECT_EQ(std::string(std::string_view(zorv::to_string(g))), "3");
}

// A guard released while its thread panics poisons the mutex; later acquisitions
// get the error with a working guard, and the lock is not leaked.
TEST(Mutex, GuardReleasedWhilePanickingPoisons) {
  Mutex<int> m(1);
  std::thread([&] {
    auto g = m.lock().unwrap();
    *g = 2;
    Panicking p;
    { auto dropped = std::move(g); }  // released while this thread is panicking
  }).join();
  EXPECT_FALSE(zorv::thread::panicking());
  EXPECT_TRUE(m.is_poisoned());
  EXPECT_EQ(debug(m), "Mutex { data: 2, poisoned: true, .. }");

  auto r = m.lock();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(debug(r.error()), "PoisonError { inner: .. }");
  {
    MutexGuard<int> g = std::move(r).unwrap_err().into_inner();
    EXPECT_EQ(*g, 2);
    *g = 3;
  }
  auto t = m.try_lock();
  ASSERT_TRUE(t.is_err());
  EXPECT_TRUE(t.error().is_poisoned());
  EXPECT_EQ(debug(t.error()), "Poisoned(..)");
  EXPECT_EQ(*std::move(t).unwrap_err().into_poisoned().into_inner(), 3);

  EXPECT_TRUE(std::move(m).into_inner().is_err());
  EXPECT_DEATH((void)m.lock().unwrap(), "called `Result::unwrap\\(\\)` on an `Err` value: PoisonError \\{ inner: \\.\\. \\}");
}

TEST(Mutex, ThreadAlreadyPanickingWhenLockingDoesNotPoison) {
  Mutex<int> m(1);
  {
    Panicking p;
    EXPECT_TRUE(zorv::thread::panicking());
    auto g = m.lock().unwrap();
  }
  EXPECT_FALSE(m.is_poisoned());
  // Nor does a guard that outlives the panic: the thread stopped panicking.
  {
    auto g = m.lock().unwrap();
  }
  EXPECT_FALSE(m.is_poisoned());
  EXPECT_EQ(std::move(m).into_inner().unwrap(), 1);
}

TEST(Mutex, GetMutAndMovedGuards) {
  Mutex<std::string> m(std::string("a"));
  *m.get_mut().unwrap() += "b";
  MutexGuard<std::string> g1 = m.lock().unwrap();
  MutexGuard<std::string> g2 = std::move(g1);  // one lock, released once
  g2->push_back('c');
  g2 = std::move(g2);
  EXPECT_EQ(*g2, "abc");
}

// The OS mutex keeps its address when the Mutex moves (a growing Vec moves its
// elements), so a Condvar used before the move still accepts it afterwards.
TEST(Mutex, MovedMutexKeepsItsCondvarBinding) {
  zorv::Vec<Mutex<int>> locks;
  locks.push(Mutex<int>(1));
  zorv::sync::Condvar cv;
  {
    auto g = locks[0].lock().unwrap();
    auto r = cv.wait_timeout(std::move(g), zorv::time::Duration::from_millis(1));
    ASSERT_TRUE(r.is_ok());
  }
  for (int i = 0; i < 64; ++i) locks.push(Mutex<int>(i));  // reallocates, moving locks[0]
  auto g = locks[0].lock().unwrap();
  EXPECT_EQ(*g, 1);
  auto r = cv.wait_timeout(std::move(g), zorv::time::Duration::from_millis(1));
  EXPECT_TRUE(r.is_ok());
}
