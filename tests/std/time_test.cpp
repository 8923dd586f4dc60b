// Instant and SystemTime: clock readings, checked and panicking operations,
// SystemTimeError, Debug forms.
#include <gtest/gtest.h>

#include <time.h>

#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/time.hpp"

using zorv_test::debug;
using zorv_test::display;

using zorv::i64;
using zorv::u64;
using zorv::sys::unix_::time::Timespec;
using zorv::time::Duration;
using zorv::time::Instant;
using zorv::time::SystemTime;
using zorv::time::SystemTimeError;
using zorv::time::UNIX_EPOCH;

namespace {

Duration d(u64 secs, zorv::u32 nanos) { return Duration::new_(secs, nanos); }
// All 64 bits set, shifted right by one, gives 2^63 - 1, the largest i64.
constexpr i64 I64_MAX = i64(~u64(0) >> 1);
constexpr Timespec ts(i64 sec, i64 nsec) { return Timespec{sec, nsec}; }
SystemTime at(i64 sec, long nsec) { return SystemTime::from_timespec(timespec{sec, nsec}); }

TEST(InstantTest, MonotonicAndElapsed) {
  Instant prev = Instant::now();
  for (int i = 0; i < 10'000; ++i) {
    Instant now = Instant::now();
    // Not a strict comparison, since two readings in a row may be equal when the clock's
    // resolution is coarser than the loop.
    ASSERT_LE(prev, now);
    prev = now;
  }
  Instant start = Instant::now();
  timespec ts{0, 2'000'000};
  nanosleep(&ts, nullptr);
  Duration e = start.elapsed();
  // The lower bound is the requested sleep of 2 ms. The upper one is loose so that a busy machine
  // does not fail the test.
  EXPECT_GE(e, Duration::from_millis(2));
  EXPECT_LT(e, Duration::from_secs(10));
  // The reading is CLOCK_MONOTONIC itself.
  timespec raw;
  clock_gettime(CLOCK_MONOTONIC, &raw);
  // Read after the raw clock, so on the same monotonic clock it can be equal or later but not
  // earlier.
  Instant after = Instant::now();
  EXPECT_GE(after.as_inner().timespec(), Timespec::from(raw));
}

TEST(InstantTest, DifferencesAndChecks) {
  Instant a = Instant::now();
  Instant b = a + d(1, 500'000'000);
  EXPECT_EQ(b.duration_since(a), d(1, 500'000'000));
  EXPECT_EQ(b - a, d(1, 500'000'000));
  EXPECT_EQ(*b.checked_duration_since(a), d(1, 500'000'000));
  // With the operands swapped the difference would be -1.5 s, which a Duration cannot hold: the
  // checked form gives None and the saturating form gives zero.
  EXPECT_TRUE(a.checked_duration_since(b).is_none());
  EXPECT_EQ(a.saturating_duration_since(b), Duration::ZERO);
  EXPECT_EQ(b - d(1, 500'000'000), a);
  // The net change is 0.7 s - 0.2 s = 0.5 s. Depending on the nanoseconds a happens to have,
  // either step may cross a second boundary, and the result must not depend on that.
  Instant c = a;
  c += d(0, 700'000'000);
  c -= d(0, 200'000'000);
  EXPECT_EQ(c - a, d(0, 500'000'000));
  EXPECT_TRUE(a.checked_add(Duration::MAX).is_none());
  EXPECT_TRUE(a.checked_sub(Duration::MAX).is_none());
  EXPECT_EQ(*a.checked_add(Duration::ZERO), a);
}

TEST(InstantTest, DebugForm) {
  // Built from a fixed Timespec because a clock reading would give no predictable text. The fields
  // are printed as stored, so the negative seconds and positive nanoseconds are not combined.
  auto i = Instant::from_inner(zorv::sys::unix_::time::inner::Instant::from_timespec(ts(-3, 42)));
  EXPECT_EQ(debug(i), "Instant { tv_sec: -3, tv_nsec: 42 }");
  EXPECT_EQ(debug(at(1'600'000'000, 5)), "SystemTime { tv_sec: 1600000000, tv_nsec: 5 }");
  EXPECT_EQ(debug(UNIX_EPOCH), "SystemTime { tv_sec: 0, tv_nsec: 0 }");
}

TEST(SystemTimeTest, AroundTheEpoch) {
  EXPECT_EQ(UNIX_EPOCH.duration_since(UNIX_EPOCH).value(), Duration::ZERO);
  EXPECT_EQ(UNIX_EPOCH, SystemTime::UNIX_EPOCH);
  SystemTime before = at(-1, 500'000'000);  // 0.5 s before the epoch
  EXPECT_EQ(UNIX_EPOCH.duration_since(before).value(), d(0, 500'000'000));
  auto err = before.duration_since(UNIX_EPOCH);
  ASSERT_TRUE(err.is_err());
  // The error holds the size of the gap without a sign, so both directions between these two times
  // report 0.5 s.
  EXPECT_EQ(err.error().duration(), d(0, 500'000'000));
  EXPECT_EQ(UNIX_EPOCH - d(0, 500'000'000), before);
  EXPECT_EQ(before + d(0, 500'000'000), UNIX_EPOCH);
  EXPECT_LT(before, UNIX_EPOCH);

  // The current time is well after the epoch and well before the far future.
  SystemTime now = SystemTime::now();
  auto since = now.duration_since(UNIX_EPOCH);
  ASSERT_TRUE(since.is_ok());
  EXPECT_GT(since.value(), Duration::from_secs(1'500'000'000));
  timespec raw;
  clock_gettime(CLOCK_REALTIME, &raw);
  // The raw clock is read after now, so the whole seconds of now can be at most raw.tv_sec unless
  // the wall clock is set back in between.
  EXPECT_LE(since.value().as_secs(), u64(raw.tv_sec));
  EXPECT_TRUE(UNIX_EPOCH.elapsed().is_ok());

  // A time in the future has not elapsed: an error with the gap, not a panic.
  SystemTime future = now + Duration::from_secs(3'600);
  // elapsed reads the clock again, a little after now, so the gap has shrunk slightly from 3600 s.
  // The bounds allow up to one second to pass between the two readings.
  auto e = future.elapsed();
  ASSERT_TRUE(e.is_err());
  EXPECT_GT(e.error().duration(), Duration::from_secs(3'599));
  EXPECT_LE(e.error().duration(), Duration::from_secs(3'600));

  SystemTime t = UNIX_EPOCH;
  t += d(2, 0);
  // Taking 1 ns from 2 s borrows a second: 1 s and 999999999 ns.
  t -= d(0, 1);
  EXPECT_EQ(t, at(1, 999'999'999));
  EXPECT_TRUE(UNIX_EPOCH.checked_add(Duration::MAX).is_none());
  // The result is -1.000000001 s. Nanoseconds count forward from the second, so it is stored as -2
  // s plus 999999999 ns.
  EXPECT_EQ(*UNIX_EPOCH.checked_sub(d(1, 1)), at(-2, 999'999'999));
}

TEST(SystemTimeTest, ErrorForms) {
  SystemTimeError e = UNIX_EPOCH.duration_since(at(1, 500'000'000)).error();
  EXPECT_EQ(e.duration(), d(1, 500'000'000));
  EXPECT_EQ(std::string(std::string_view(zorv::format("{}", e))), "second time provided was later than self");
  EXPECT_EQ(debug(e), "SystemTimeError(1.5s)");
  // The description is a separate text from the Display form above, and both must survive boxing.
  EXPECT_EQ(e.description(), zorv::Str("other time was not earlier than self"));
  // It is a library error: boxed, it keeps its texts and its type.
  zorv::error::BoxError boxed = zorv::error::BoxError::from(e);
  EXPECT_EQ(std::string(std::string_view(zorv::format("{}", boxed))), "second time provided was later than self");
  EXPECT_EQ(boxed.as_ref().description(), zorv::Str("other time was not earlier than self"));
  // A non-null pointer shows that the box still knows the concrete type. It is asserted because
  // the next line dereferences it.
  ASSERT_NE(boxed.downcast_ref<SystemTimeError>(), nullptr);
  EXPECT_EQ(boxed.downcast_ref<SystemTimeError>()->duration(), d(1, 500'000'000));
}

TEST(TimeDeathTest, PanicsCarryTheirTexts) {
  Instant a = Instant::now();
  // One second after a, so a - b is negative and both the method and the operator must panic.
  Instant b = a + d(1, 0);
  EXPECT_DEATH((void)a.duration_since(b), "panicked at 'supplied instant is later than self', zorv/std/time:");
  EXPECT_DEATH((void)(a - b), "'supplied instant is later than self'");
  EXPECT_DEATH((void)(a + Duration::MAX), "panicked at 'overflow when adding duration to instant', zorv/std/time:");
  EXPECT_DEATH((void)(a - Duration::MAX), "'overflow when subtracting duration from instant', zorv/std/time:");
  EXPECT_DEATH({ Instant c = a; c += Duration::MAX; }, "'overflow when adding duration to instant'");
  // SystemTime panics with the same words as Instant, so "instant" in the pattern is correct here
  // too.
  EXPECT_DEATH((void)(UNIX_EPOCH + Duration::MAX), "'overflow when adding duration to instant', zorv/std/time:");
  EXPECT_DEATH({ SystemTime t = UNIX_EPOCH; t -= Duration::MAX; },
               "'overflow when subtracting duration from instant', zorv/std/time:");
  // Seconds within range but the nanosecond carry overflows.
  EXPECT_DEATH((void)(at(I64_MAX, 999'999'999) + d(0, 1)), "'overflow when adding duration to instant'");
}

}  // namespace
