// Thread handles and identity, spawning, sleeping, and the available concurrency.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys_common/thread.hpp"
#include "zorv/std/thread/thread.hpp"

using zorv_test::debug;

using zorv::String;
using zorv::time::Duration;

namespace {

std::string os_name_of_calling_thread() {
  // PR_GET_NAME writes at most 16 bytes including the terminating NUL, so this buffer fits any
  // thread name. Longer names arrive cut to 15 characters; "zorv-worker" has 11 and comes back
  // whole.
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

}  // namespace

TEST(Thread, ForeignThreadGetsOneUnnamedHandleWithAFreshId) {
  auto mine = zorv::thread::current();
  zorv::u64 other_id = 0;
  bool same_handle = false, unnamed = false;
  // A std::thread is started without the library's spawn, so nothing has given it a handle. The
  // first current() has to create one and the second has to return that same one.
  std::thread([&] {
    auto a = zorv::thread::current();
    auto b = zorv::thread::current();
    same_handle = zorv::thread::Thread::ptr_eq(a, b) && a.id() == b.id();
    unnamed = a.name().is_none() && a.cname().is_none();
    other_id = a.id().as_u64();
  }).join();
  EXPECT_TRUE(same_handle);
  EXPECT_TRUE(unnamed);
  EXPECT_NE(other_id, 0u);
  EXPECT_NE(other_id, mine.id().as_u64());
  EXPECT_TRUE(zorv::thread::Thread::ptr_eq(mine, zorv::thread::current()));
}

TEST(Thread, IdsIncreaseAndNamesAreKept) {
  zorv::thread::Thread a(zorv::None), b(zorv::Some(String::from("worker")));
  // Declarators are initialized left to right, so a takes its id before b; the comparison below
  // relies on that order.
  EXPECT_LT(a.id().as_u64(), b.id().as_u64());
  EXPECT_EQ(debug(b), "Thread { id: ThreadId(" + std::to_string(b.id().as_u64()) + "), name: Some(\"worker\") }");
  EXPECT_EQ(debug(a.name()), "None");
  EXPECT_STREQ(b.cname()->as_ptr(), "worker");
}

TEST(Thread, AvailableConcurrencyIsPositive) {
  auto n = zorv::thread::available_concurrency();
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.unwrap().get(), zorv::usize(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(ThreadDeathTest, NameWithInteriorNulPanics) {
  // The explicit length 3 keeps the bytes after the NUL. The error then carries the NUL's
  // position, 1, and the bytes 97, 0, 98.
  EXPECT_DEATH(zorv::thread::Thread(zorv::Some(String::from(zorv::Str("a\0b", 3)))),
               "panicked at 'thread name may not contain interior null bytes: NulError\\(1, \\[97, 0, 98\\]\\)'");
}

TEST(Spawn, JoinGivesTheResultAndTheChildSeesItsName) {
  auto h = zorv::thread::Builder()
               .name(String::from("zorv-worker"))
               .stack_size(100001)  // not a multiple of the page size
               .spawn([] {
                 auto me = zorv::thread::current();
                 return std::string(me.name().unwrap().data(), me.name().unwrap().len()) + "/" +
                        os_name_of_calling_thread();
               })
               .unwrap();
  // Read before the join, because join consumes the handle.
  EXPECT_EQ(h.thread().name().unwrap(), zorv::Str("zorv-worker"));
  EXPECT_EQ(std::move(h).join().unwrap(), "zorv-worker/zorv-worker");

  std::atomic<bool> ran{false};
  auto v = zorv::thread::spawn([&] { ran = true; });
  std::move(v).join().unwrap();
  EXPECT_TRUE(ran);
}

TEST(Spawn, DroppedHandleDetachesAndTheThreadStillRuns) {
  auto main_thread = zorv::thread::current();
  std::atomic<bool> done{false};
  {
    // The thread owns a clone of the handle: it may still be unparking after this
    // test has returned.
    auto h = zorv::thread::spawn([&done, waiter = main_thread.clone()] {
      // The flag is set before the unpark. In the reverse order the waiter could consume the
      // token, still read false and park again with no further wake-up coming. This store is also
      // the thread's last use of the test's stack.
      done = true;
      waiter.unpark();
    });
  }
  while (!done) zorv::thread::park();
}

TEST(Spawn, BuilderDebugForm) {
  EXPECT_EQ(debug(zorv::thread::Builder()), "Builder { name: None, stack_size: None }");
  EXPECT_EQ(debug(zorv::thread::Builder().name(String::from("w")).stack_size(4096)),
            "Builder { name: Some(\"w\"), stack_size: Some(4096) }");
}

TEST(Sleep, ZeroReturnsAndASignalDoesNotShortenTheSleep) {
  auto start = std::chrono::steady_clock::now();
  zorv::thread::sleep(Duration::from_secs(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

  struct sigaction sa = {}, old = {};
  sa.sa_handler = [](int) {};  // no SA_RESTART: nanosleep returns EINTR
  sigaction(SIGUSR1, &sa, &old);
  // Taken here because pthread_self inside the lambda would name the kicker thread.
  pthread_t sleeper = pthread_self();
  std::thread kicker([sleeper] {
    // The signals arrive about 20, 40, 60, 80 and 100 ms after the kicker starts, so they fall
    // inside the 200 ms sleep. A sleep that gave up on EINTR would end after roughly 20 ms.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(sleeper, SIGUSR1);
    }
  });
  start = std::chrono::steady_clock::now();
  zorv::thread::sleep_ms(200);
  // Measured before the join, so time spent waiting for the kicker cannot hide a short sleep.
  auto slept = std::chrono::steady_clock::now() - start;
  kicker.join();
  // Restored only after the join: a SIGUSR1 arriving under the default action would end the
  // process.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(slept, std::chrono::milliseconds(200));
}
