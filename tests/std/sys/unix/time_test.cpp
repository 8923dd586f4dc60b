// The platform Timespec: subtraction with borrow, and checked addition and
// subtraction of durations at the ends of the range.
#include <gtest/gtest.h>

#include "zorv/std/sys/unix/time.hpp"

using zorv::i64;
using zorv::u64;
using zorv::sys::unix_::time::Timespec;
using zorv::time::Duration;

namespace {

Duration d(u64 secs, zorv::u32 nanos) { return Duration::new_(secs, nanos); }
constexpr i64 I64_MAX = i64(~u64(0) >> 1);
constexpr i64 I64_MIN = -I64_MAX - 1;
constexpr Timespec ts(i64 sec, i64 nsec) { return Timespec{sec, nsec}; }

TEST(TimespecTest, SubtractionBorrowsAndReportsTheGap) {
  Timespec a{5, 100}, b{3, 200};
  auto r = a.sub_timespec(b);
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), d(1, 999'999'900));
  auto e = b.sub_timespec(a);
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error(), d(1, 999'999'900));
  EXPECT_EQ(Timespec::zero().sub_timespec(Timespec::zero()).value(), Duration::ZERO);
  // The full signed range apart still fits a Duration.
  EXPECT_EQ(ts(I64_MAX, 0).sub_timespec(ts(I64_MIN, 0)).value(), d(~u64(0), 0));
  EXPECT_EQ(ts(I64_MIN, 0).sub_timespec(ts(I64_MAX, 999'999'999)).error(), d(~u64(0), 999'999'999));
}

TEST(TimespecTest, CheckedAddAndSubCarry) {
  EXPECT_EQ(*ts(1, 200'000'000).checked_add_duration(d(0, 900'000'000)), ts(2, 100'000'000));
  EXPECT_EQ(*ts(2, 100'000'000).checked_sub_duration(d(0, 900'000'000)), ts(1, 200'000'000));
  EXPECT_EQ(*ts(0, 0).checked_sub_duration(d(0, 1)), ts(-1, 999'999'999));
  EXPECT_TRUE(ts(0, 0).checked_add_duration(d(u64(I64_MAX) + 1, 0)).is_none());  // beyond i64 seconds
  EXPECT_TRUE(ts(0, 0).checked_sub_duration(d(u64(I64_MAX) + 1, 0)).is_none());
  EXPECT_EQ(*ts(0, 0).checked_add_duration(d(u64(I64_MAX), 999'999'999)), ts(I64_MAX, 999'999'999));
  EXPECT_TRUE(ts(I64_MAX, 999'999'999).checked_add_duration(d(0, 1)).is_none());  // the carry overflows
  EXPECT_TRUE(ts(I64_MIN, 0).checked_sub_duration(d(0, 1)).is_none());           // the borrow overflows
  EXPECT_TRUE(ts(-1, 0).checked_add_duration(Duration::MAX).is_none());
}

}  // namespace
