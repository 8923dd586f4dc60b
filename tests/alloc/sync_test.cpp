// Arc and its weak reference: downgrade and upgrade, the counts, upgrading once the
// last strong reference is gone (also racing with it), and when the value and the
// block go: the value with the last strong reference, the block with the last weak
// one. In the sanitizer build a block freed too early is a use-after-free report and
// a block never freed a leak report; elsewhere the heap's in-use bytes show it.
#include "zorv/alloc/sync.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using zorv::Arc;
using zorv::Weak;

namespace {

// Counts its destructions and says whether it is still alive when read.
struct Tracked {
  static inline std::atomic<int> destroyed{0};
  std::atomic<bool> alive{true};
  int value;
  explicit Tracked(int v) : value(v) {}
  Tracked(Tracked&& o) noexcept : value(o.value) {}
  ~Tracked() {
    alive = false;
    ++destroyed;
  }
};

// A new Arc, with the destructions of the temporaries that built it not counted.
Arc<Tracked> make(int v) {
  Arc<Tracked> a(Tracked{v});
  Tracked::destroyed = 0;
  return a;
}

class WeakTest : public testing::Test {
 protected:
  void SetUp() override { Tracked::destroyed = 0; }
};

TEST_F(WeakTest, DowngradeAndUpgradeShareTheValueAndCount) {
  Arc<Tracked> a = make(7);
  EXPECT_EQ(a.strong_count(), 1u);
  EXPECT_EQ(a.weak_count(), 0u);  // the strong references' own weak one is not counted

  Weak<Tracked> w = a.downgrade();
  EXPECT_EQ(a.strong_count(), 1u);
  EXPECT_EQ(a.weak_count(), 1u);
  {
    Weak<Tracked> copy = w;
    EXPECT_EQ(a.weak_count(), 2u);
    Weak<Tracked> moved = std::move(copy);  // a move takes the reference over
    EXPECT_EQ(a.weak_count(), 2u);
  }
  EXPECT_EQ(a.weak_count(), 1u);

  zorv::Option<Arc<Tracked>> up = w.upgrade();
  ASSERT_TRUE(up.is_some());
  EXPECT_TRUE(Arc<Tracked>::ptr_eq(*up, a));
  EXPECT_EQ((*up)->value, 7);
  EXPECT_EQ(a.strong_count(), 2u);
  EXPECT_EQ(a.weak_count(), 1u);
  {
    Arc<Tracked> b = a.clone();
    EXPECT_EQ(a.strong_count(), 3u);
  }
  up = zorv::None;
  EXPECT_EQ(a.strong_count(), 1u);
  EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(WeakTest, ValueGoesWithTheLastStrongReferenceAndUpgradeThenFails) {
  zorv::Option<Weak<Tracked>> w;
  {
    Arc<Tracked> a = make(1);
    Arc<Tracked> b = a.clone();
    w = zorv::Some(a.downgrade());
    { Arc<Tracked> dropped = std::move(a); }
    EXPECT_EQ(Tracked::destroyed, 0);  // b still holds it
    EXPECT_TRUE(w->upgrade().is_some());
  }
  // The last strong reference went: the value is destroyed once, and only once,
  // while the weak reference still keeps the block with the counts.
  EXPECT_EQ(Tracked::destroyed, 1);
  EXPECT_TRUE(w->upgrade().is_none());
  EXPECT_TRUE(w->upgrade().is_none());  // a failed upgrade changes nothing
  Weak<Tracked> copy = *w;              // copying a dangling weak reference is fine
  EXPECT_TRUE(copy.upgrade().is_none());
  w = zorv::None;
  EXPECT_EQ(Tracked::destroyed, 1);
}

// The heap's byte counts are only the C library's own without a sanitizer runtime.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORV_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZORV_TEST_SANITIZED 1
#endif
#endif

#ifndef ZORV_TEST_SANITIZED
// A value big enough that its block shows in the heap's in-use bytes, and below the
// size that the C library would map on its own.
struct Big {
  char bytes[64 * 1024];
  int* destroyed;
  explicit Big(int* d) : bytes{}, destroyed(d) {}
  Big(Big&& o) noexcept : bytes{}, destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Big() {
    if (destroyed) ++*destroyed;
  }
};

size_t in_use() { return mallinfo2().uordblks; }

TEST(WeakBlock, FreedWithTheLastWeakReferenceNotBefore) {
  int destroyed = 0;
  const size_t before = in_use();
  zorv::Option<Weak<Big>> w;
  {
    Arc<Big> a{Big(&destroyed)};
    EXPECT_GE(in_use(), before + sizeof(Big));
    w = zorv::Some(a.downgrade());
  }
  EXPECT_EQ(destroyed, 1);
  EXPECT_GE(in_use(), before + sizeof(Big));  // the weak reference keeps the block
  Weak<Big> second = *w;
  w = zorv::None;
  EXPECT_GE(in_use(), before + sizeof(Big));  // one weak reference is still there
  { Weak<Big> last = std::move(second); }
  EXPECT_LT(in_use(), before + sizeof(Big));  // the last one freed it
  EXPECT_EQ(destroyed, 1);

  // Without weak references the block goes with the last strong one.
  {
    Arc<Big> a{Big(&destroyed)};
    Arc<Big> b = a.clone();
  }
  EXPECT_LT(in_use(), before + sizeof(Big));
  EXPECT_EQ(destroyed, 2);
}
#endif

// Upgrades racing with the drop of the last strong reference: an upgrade either
// wins (and then sees a live value, which it keeps alive) or fails; the value is
// destroyed exactly once, never while an upgraded reference holds it.
TEST_F(WeakTest, UpgradeRacingWithTheLastDropNeverRevivesTheValue) {
  constexpr int ROUNDS = 2000;
  int upgraded = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    zorv::Option<Arc<Tracked>> a = zorv::Some(make(round));
    Weak<Tracked> w = (*a).downgrade();
    std::atomic<bool> go{false};
    bool saw_dead = false, won = false;
    std::thread t([&] {
      while (!go.load(std::memory_order_acquire)) {
      }
      for (int k = 0; k < 4; ++k) {
        zorv::Option<Arc<Tracked>> up = w.upgrade();
        if (up.is_some()) {
          won = true;
          if (!(*up)->alive.load() || (*up)->value != round) saw_dead = true;
        }
      }
    });
    go.store(true, std::memory_order_release);
    a = zorv::None;
    t.join();
    ASSERT_FALSE(saw_dead) << "round " << round;
    ASSERT_EQ(Tracked::destroyed, 1) << "round " << round;
    ASSERT_TRUE(w.upgrade().is_none());
    upgraded += won;
  }
  // Not an assertion on timing: both outcomes are legal; this only shows the race ran.
  RecordProperty("upgrades_won", upgraded);
}

}  // namespace
