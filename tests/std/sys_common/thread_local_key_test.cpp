// The lazily created OS key: created once under a race, the loser's key deleted,
// key zero replaced, and creation failures.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zorv/std/sys_common/thread_local_key.hpp"

using zorv::sys_common::thread_local_key::StaticKey;

TEST(StaticKey, CreatedOnceAndSharedByRacingThreads) {
  static StaticKey key(nullptr);
  EXPECT_EQ(key.raw(), 0u);
  std::atomic<bool> go{false};
  std::vector<std::thread> ts;
  std::vector<pthread_key_t> seen(8);
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      while (!go.load()) {
      }
      seen[i] = key.key();
      key.set(&seen[i]);
      EXPECT_EQ(key.get(), &seen[i]);  // each thread has its own slot
    });
  go = true;
  for (auto& t : ts) t.join();
  for (pthread_key_t k : seen) EXPECT_EQ(k, seen[0]);
  EXPECT_EQ(key.raw(), seen[0]);
  EXPECT_EQ(key.get(), nullptr);
}

namespace {
std::vector<pthread_key_t> g_destroyed;
pthread_key_t g_next_key;
StaticKey* g_raced;
pthread_key_t fake_create(zorv::sys_common::thread_local_key::Dtor) { return g_next_key++; }
void fake_destroy(pthread_key_t k) { g_destroyed.push_back(k); }
// Creating the key lets another creation of the same key win first.
pthread_key_t losing_create(zorv::sys_common::thread_local_key::Dtor d) {
  zorv::sys_common::thread_local_key::internal::lazy_init_with(*g_raced, &fake_create, &fake_destroy);
  return fake_create(d);
}
}  // namespace

TEST(StaticKey, LoserOfTheRaceDeletesItsKey) {
  StaticKey key(nullptr);
  g_raced = &key;
  g_next_key = 10;
  g_destroyed.clear();
  pthread_key_t k = zorv::sys_common::thread_local_key::internal::lazy_init_with(key, &losing_create, &fake_destroy);
  EXPECT_EQ(k, 10u);  // the winner's key
  EXPECT_EQ(key.raw(), 10u);
  EXPECT_EQ(g_destroyed, (std::vector<pthread_key_t>{11}));
}

TEST(StaticKey, KeyZeroIsReplaced) {
  StaticKey key(nullptr);
  g_next_key = 0;
  g_destroyed.clear();
  EXPECT_EQ(zorv::sys_common::thread_local_key::internal::lazy_init_with(key, &fake_create, &fake_destroy), 1u);
  EXPECT_EQ(g_destroyed, (std::vector<pthread_key_t>{0}));  // given up after the second one exists
}

TEST(StaticKeyDeathTest, KeyZeroTwiceAborts) {
  EXPECT_DEATH(
      {
        StaticKey key(nullptr);
        zorv::sys_common::thread_local_key::internal::lazy_init_with(
            key, [](zorv::sys_common::thread_local_key::Dtor) -> pthread_key_t { return 0; }, &fake_destroy);
      },
      "^fatal runtime error: assertion failed: key != 0\n");
}

// With the real C library: free the OS key 0 (in a child process), then a new
// StaticKey must not end up with it, and must have given it back.
TEST(StaticKeyDeathTest, RealKeyZeroIsGivenBack) {
  EXPECT_EXIT(
      {
        pthread_key_delete(0);
        StaticKey key(nullptr);
        pthread_key_t k = key.key();
        pthread_key_t again;
        pthread_key_create(&again, nullptr);
        _exit(k != 0 && again == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// When the C library has no key left, key creation fails the equality assertion with
// the returned code on the left.
TEST(StaticKeyDeathTest, KeyCreationFailurePanics) {
  EXPECT_DEATH(
      {
        pthread_key_t k;
        while (pthread_key_create(&k, nullptr) == 0) {
        }
        StaticKey key(nullptr);
        (void)key.key();
      },
      "panicked at 'assertion failed: `\\(left == right\\)`\n  left: `11`,\n right: `0`', "
      "zorv/std/sys/unix/thread_local_key:[0-9]+:[0-9]+");
}
