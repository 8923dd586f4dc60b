/*
 * Exercises a cell that is filled at most once until it is emptied again, through direct sets,
 * initialisers that may fail, and a two-step initialiser that works on the stored value. Pointer
 * comparisons show that readers get the stored object itself and not a copy. A live-object counter
 * checks that the value is destroyed exactly once on each way out of the cell, and a final test
 * lets threads race to fill one.
 */
#include "zorv/std/lazy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/string.hpp"

using zorv::lazy::SyncOnceCell;

namespace {
struct InitFailed {};

// Counts live objects so that leaks and double destruction show.
struct Tracked {
  // A plain int is enough because only single-threaded tests use this type. The tests expect it
  // back at zero, so a leftover object in one would upset the next.
  static inline int live = 0;
  int v;
  explicit Tracked(int x) : v(x) { ++live; }
  // The source of a move is still destroyed later, so the new object must be counted as well.
  Tracked(Tracked&& o) noexcept : v(o.v) { ++live; }
  ~Tracked() { --live; }
};
}  // namespace

// A cell needs no dynamic initialisation, so it can sit in a static.
constinit SyncOnceCell<int> STATIC_CELL;

TEST(SyncOnceCell, SetGetAndDebug) {
  EXPECT_EQ(STATIC_CELL.get_or_init([] { return 1; }), 1);
  SyncOnceCell<int> cell;
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(std::string_view(zorv::format("{:?}", cell)), "SyncOnceCell(<uninit>)");
  EXPECT_TRUE(cell.set(5).is_ok());
  // A full cell refuses the value and hands it back in the error, so the caller does not lose it.
  auto again = cell.set(6);
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(std::move(again).unwrap_err(), 6);
  const int* p = cell.get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p, 5);
  EXPECT_EQ(&cell.get_or_init([] { return 9; }), p);  // same place every time, no second run
  EXPECT_EQ(std::string_view(zorv::format("{:?}", cell)), "SyncOnceCell(5)");
}

TEST(SyncOnceCell, TakeIntoInnerAndDestructionOwnTheValueOnce) {
  {
    SyncOnceCell<Tracked> cell;
    EXPECT_TRUE(cell.take().is_none());
    cell.get_or_init([] { return Tracked(1); });
    auto taken = cell.take();
    ASSERT_TRUE(taken.is_some());
    EXPECT_EQ(taken.unwrap().v, 1);
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_EQ(cell.get_or_init([] { return Tracked(2); }).v, 2);  // usable again
  }
  // Both the value taken out and the second one still in the cell are gone by now; a leak gives a
  // positive count, a double destruction a negative one.
  EXPECT_EQ(Tracked::live, 0);
  {
    SyncOnceCell<Tracked> cell;
    cell.get_or_init([] { return Tracked(3); });
    EXPECT_EQ(std::move(cell).into_inner().unwrap().v, 3);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(SyncOnceCell, FailedInitialisationLeavesItEmptyForTheNextCaller) {
  SyncOnceCell<zorv::String> cell;
  // The exception passes through to the caller, and the cell must not be left marked as busy or
  // full, or the later attempts could not succeed.
  EXPECT_THROW(cell.get_or_init([]() -> zorv::String { throw InitFailed{}; }), InitFailed);
  EXPECT_EQ(cell.get(), nullptr);

  auto err = cell.get_or_try_init([]() -> zorv::Result<zorv::String, int> { return zorv::Err(7); });
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(err.error(), 7);
  EXPECT_EQ(cell.get(), nullptr);

  auto ok = cell.get_or_try_init([]() -> zorv::Result<zorv::String, int> { return zorv::Ok(zorv::String::from("x")); });
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(std::string_view(ok.value()->as_str()), "x");
  // Success gives a pointer to the value inside the cell, the same one that get returns.
  EXPECT_EQ(ok.value(), cell.get());
}

TEST(SyncOnceCell, PinVariantRunsTheSecondStepOnTheStoredValue) {
  SyncOnceCell<Tracked> cell;
  const Tracked* seen = nullptr;
  // The value has already been made when the second step throws, so the cell must both destroy it
  // and count as empty again.
  EXPECT_THROW(cell.get_or_init_pin([] { return Tracked(1); }, [](Tracked&) { throw InitFailed{}; }), InitFailed);
  EXPECT_EQ(cell.get(), nullptr);
  EXPECT_EQ(Tracked::live, 0);  // the half-made value was destroyed
  const Tracked& v = cell.get_or_init_pin([] { return Tracked(2); }, [&](Tracked& t) {
    seen = &t;
    t.v *= 10;
  });
  EXPECT_EQ(&v, seen);
  EXPECT_EQ(v.v, 20);
}

TEST(SyncOnceCell, RacingInitialisersStoreOneValueThatAllSee) {
  for (int round = 0; round < 50; ++round) {
    SyncOnceCell<std::string> cell;
    std::atomic<int> runs{0};
    std::atomic<bool> go{false};
    // Each thread writes only its own element and the main thread reads after joining, so the
    // vector needs no lock.
    std::vector<const std::string*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        // Odd threads initialise through a closure and even ones through set, so both ways in
        // compete for the same cell.
        if (t % 2) {
          seen[size_t(t)] = &cell.get_or_init([&] {
            ++runs;
            return std::string(100, char('a' + t));
          });
        } else {
          (void)cell.set(std::string(100, char('a' + t)));
          while (!cell.get()) std::this_thread::yield();
          seen[size_t(t)] = cell.get();
        }
      });
    // The gate opens once all eight threads exist, which makes them start close together and
    // collide more often.
    go = true;
    for (auto& th : threads) th.join();
    // The count may be zero, because when a set wins none of the closures runs.
    EXPECT_LE(runs.load(), 1);
    for (auto* p : seen) {
      // Equal addresses prove one shared object; equal contents could also come from copies.
      EXPECT_EQ(p, cell.get());
      EXPECT_EQ(p->size(), 100u);
    }
  }
}
