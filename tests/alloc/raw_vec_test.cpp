// Growth, reservation and shrinking of the raw buffer under vectors and strings, and
// the texts of the allocation error types.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/raw_vec.hpp"
#include "zorv/alloc/vec.hpp"

using zorv::usize;
using zorv::Vec;
using zorv_test::debug;
using zorv_test::display;

namespace {
// Checks how the buffer under a vector picks its capacity, when it keeps its block, and how it
// reports requests it cannot meet. Most tests go through Vec and compare capacity and data pointer
// before and after a call; one drives RawVec directly. Failures come in two kinds, a size that
// cannot be represented and an allocator refusal, and the panicking forms run as death tests. Wide
// and Tracked supply large elements and counted lifetimes.
struct Wide {
  char bytes[24];
};
// Counts living objects: each constructor adds one and the destructor takes one away. Assignment
// leaves the count alone because it creates no object. The counter is shared by all instances, so
// a test must reset it first.
struct Tracked {
  static inline int live = 0;
  int v;
  explicit Tracked(int x) : v(x) { ++live; }
  Tracked(const Tracked& o) : v(o.v) { ++live; }
  Tracked(Tracked&& o) noexcept : v(o.v) { ++live; }
  Tracked& operator=(const Tracked& o) = default;
  Tracked& operator=(Tracked&& o) noexcept = default;
  ~Tracked() { --live; }
};

}  // namespace

TEST(RawVec, FirstCapacityAndDoubling) {
  Vec<zorv::u8> bytes;
  EXPECT_EQ(bytes.capacity(), 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()), 1u);  // dangling, non-null
  for (int i = 0; i < 8; ++i) bytes.push(zorv::u8(i));
  // The first growth goes straight to 8 for one-byte elements, and the ninth push doubles that to
  // 16.
  EXPECT_EQ(bytes.capacity(), 8u);
  bytes.push(8);
  EXPECT_EQ(bytes.capacity(), 16u);

  Vec<Wide> wide;
  wide.push(Wide{});
  // With 24-byte elements the first growth gives 4 slots, not the 8 that bytes get.
  EXPECT_EQ(wide.capacity(), 4u);

  Vec<zorv::u64> words;
  words.reserve_exact(3);
  EXPECT_EQ(words.capacity(), 3u);
  zorv::u64* before = words.data();
  words.reserve(2);  // room already there: no reallocation
  EXPECT_EQ(words.data(), before);
  EXPECT_EQ(words.capacity(), 3u);
}

TEST(RawVec, ReserveGrowsToTheLargerOfDoubleAndRequired) {
  Vec<zorv::u32> v = Vec<zorv::u32>::with_capacity(5);
  EXPECT_EQ(v.capacity(), 5u);
  v.push(1);
  v.reserve(20);  // required 21 > 10
  EXPECT_EQ(v.capacity(), 21u);
  v.reserve(21);  // required 22 < 42
  EXPECT_EQ(v.capacity(), 42u);
  EXPECT_EQ(v[0], 1u);
}

TEST(RawVec, TryReserveCapacityOverflow) {
  Vec<Wide> v;
  auto r = v.try_reserve(SIZE_MAX);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_capacity_overflow());
  EXPECT_EQ(display(r.error()),
            "memory allocation failed because the computed capacity exceeded the collection's maximum");
  EXPECT_EQ(debug(r.error()), "CapacityOverflow");
  // len + additional overflowing is the same case.
  Vec<zorv::u8> b;
  // With one element held, 1 + SIZE_MAX wraps to 0, so an unchecked sum would look like a request
  // that already fits.
  b.push(1);
  EXPECT_TRUE(b.try_reserve_exact(SIZE_MAX).error().is_capacity_overflow());
}

// A request with exactly enough room left changes nothing; one slot more grows.
TEST(RawVec, TryReserveWithExactlyEnoughRoomKeepsTheBlock) {
  struct Case {
    usize capacity, len, additional;
    bool exact;
    bool grows;
  } cases[] = {
      {10, 4, 6, false, false}, {10, 4, 6, true, false}, {10, 10, 0, false, false}, {10, 0, 10, true, false},
      {10, 4, 7, false, true},  {10, 4, 7, true, true},
  };
  for (const Case& c : cases) {
    Vec<zorv::u32> v = Vec<zorv::u32>::with_capacity(c.capacity);
    for (usize i = 0; i < c.len; ++i) v.push(zorv::u32(i));
    zorv::u32* before = v.data();
    auto r = c.exact ? v.try_reserve_exact(c.additional) : v.try_reserve(c.additional);
    ASSERT_TRUE(r.is_ok());
    // Growing may leave more than was asked for, so only a lower bound is checked: 4 + 7 needs at
    // least 11 slots.
    if (c.grows) {
      EXPECT_GE(v.capacity(), c.len + c.additional);
    } else {
      EXPECT_EQ(v.capacity(), c.capacity) << c.len << "+" << c.additional;
      // An equal pointer shows that the block was not reallocated, which an unchanged capacity
      // alone would not prove.
      EXPECT_EQ(v.data(), before) << c.len << "+" << c.additional;
    }
  }
}

// The largest block is isize::MAX bytes: one byte more is a capacity overflow, not a
// request the allocator gets to refuse.
TEST(RawVec, TryReserveAtTheIsizeLimit) {
  struct Case {
    usize bytes;
    bool overflow;
  } cases[] = {
      {usize(PTRDIFF_MAX), false},
      {usize(PTRDIFF_MAX) + 1, true},
      {SIZE_MAX, true},
  };
  for (const Case& c : cases) {
    for (bool exact : {false, true}) {
      Vec<zorv::u8> v;
      auto r = exact ? v.try_reserve_exact(c.bytes) : v.try_reserve(c.bytes);
      ASSERT_TRUE(r.is_err()) << c.bytes;
      EXPECT_EQ(r.error().is_capacity_overflow(), c.overflow) << c.bytes;
      // A request that passes the size check reaches the allocator, and the error then carries the
      // layout that was refused.
      if (!c.overflow) EXPECT_EQ(r.error().layout().size(), c.bytes);
      EXPECT_EQ(v.capacity(), 0u);
    }
  }
  // In elements of 8 bytes: the element count times the size is what is checked.
  Vec<zorv::u64> w;
  // On a 64-bit target PTRDIFF_MAX / 8 + 1 is 2^60 elements, or 2^63 bytes, one past the limit.
  // One element fewer is 2^63 - 8 bytes, which is representable, so that failure comes from the
  // allocator.
  EXPECT_TRUE(w.try_reserve_exact(usize(PTRDIFF_MAX) / 8 + 1).error().is_capacity_overflow());
  EXPECT_FALSE(w.try_reserve_exact(usize(PTRDIFF_MAX) / 8).error().is_capacity_overflow());
}

TEST(RawVec, TryReserveAllocatorRefusalKeepsContents) {
  Vec<zorv::u8> v;
  for (int i = 0; i < 10; ++i) v.push(zorv::u8(i));
  usize cap = v.capacity();
  // Representable (below isize::MAX) but far beyond any machine.
  auto r = v.try_reserve_exact(usize(PTRDIFF_MAX) - 64);
  ASSERT_TRUE(r.is_err());
  EXPECT_FALSE(r.error().is_capacity_overflow());
  // The layout covers the ten bytes already held plus the additional ones: -64 + 10 gives the -54
  // used in the debug text below.
  EXPECT_EQ(r.error().layout().size(), usize(PTRDIFF_MAX) - 64 + 10);
  EXPECT_EQ(display(r.error()), "memory allocation failed because the memory allocator returned a error");
  // Doubled braces print as single ones, so only the size is substituted.
  EXPECT_EQ(debug(r.error()),
            display(zorv::format("AllocError {{ layout: Layout {{ size_: {}, align_: 1 }}, non_exhaustive: () }}",
                                 usize(PTRDIFF_MAX) - 54)));
  EXPECT_EQ(v.capacity(), cap);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[usize(i)], i);
}

TEST(RawVec, ShrinkToFit) {
  Vec<zorv::u64> v = Vec<zorv::u64>::with_capacity(10);
  v.push(7);
  v.push(9);
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 2u);
  EXPECT_EQ(v[1], 9u);
  v.clear();
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 0u);
  // With no capacity left there is no block, and the data pointer is a non-null placeholder equal
  // to the element's alignment.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()), alignof(zorv::u64));
}

TEST(RawVec, NonTrivialElementsMoveWhenGrowing) {
  Tracked::live = 0;
  {
    Vec<Tracked> v;
    for (int i = 0; i < 100; ++i) v.emplace(i);
    // Growth moves elements into a new block and must destroy the old ones; a missed destructor
    // would leave the count above 100.
    EXPECT_EQ(Tracked::live, 100);
    v.shrink_to_fit();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(v[usize(i)].v, i);
    Tracked t = v.remove(10);
    EXPECT_EQ(t.v, 10);
    v.insert(0, Tracked(-1));
    EXPECT_EQ(v[0].v, -1);
    // Removing 10 leaves 0 to 9 followed by 11 to 99. The new front element shifts these up by
    // one, so 9 sits at index 10 and 11 at index 11.
    EXPECT_EQ(v[11].v, 11);
    v.truncate(5);
    EXPECT_EQ(Tracked::live, 6);  // five in the vector and t
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(RawVecDeathTest, CapacityOverflowPanics) {
  EXPECT_DEATH(
      {
        Vec<Wide> v;
        v.reserve(SIZE_MAX);
      },
      "panicked at 'capacity overflow', zorv/alloc/raw_vec:[0-9]+:[0-9]+");
  // SIZE_MAX / 8 elements fit in a usize as a count, but multiplied by 24 bytes they come to about
  // three times SIZE_MAX.
  EXPECT_DEATH({ (void)Vec<Wide>::with_capacity(SIZE_MAX / 8); }, "'capacity overflow'");
}

TEST(RawVecDeathTest, ShrinkToALargerCapacityPanics) {
  auto shrink_up = [] {
    auto b = zorv::raw_vec::RawVec<int>::with_capacity(4);
    b.shrink_to_fit(5);
  };
  EXPECT_DEATH(shrink_up(), "panicked at 'Tried to shrink to a larger capacity', zorv/alloc/raw_vec:[0-9]+:[0-9]+");
  // This part runs outside the death test, in the test process itself, so a panic here would fail
  // the test.
  auto b = zorv::raw_vec::RawVec<int>::with_capacity(4);
  b.shrink_to_fit(4);  // the same capacity is allowed
  EXPECT_EQ(b.capacity(), 4u);
}

TEST(RawVecDeathTest, IndexOutOfBounds) {
  auto index_past_end = [] {
    Vec<int> v{1, 2, 3};
    (void)v[3];
  };
  EXPECT_DEATH(index_past_end(), "index out of bounds: the len is 3 but the index is 3");
}
