// Duration: construction, unit conversions, checked and panicking arithmetic,
// and the Debug form with precision, sign and rounding.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/core/time.hpp"

using zorv_test::str;

using zorv::u128;
using zorv::u32;
using zorv::u64;
using zorv::time::Duration;

namespace {

// Checks Duration as a pair of seconds and nanoseconds: carrying between the two parts, the limits
// of the checked operations, the operators that panic at those limits, and the Debug text.
// Expected values are mostly built with d, which passes nanos of a second or more on to new_ and
// so depends on the carry tested first. A panic in new_ is expected to name this test file, where
// d makes the call, while the operators' panics are expected to name the library.
Duration d(u64 secs, u32 nanos) { return Duration::new_(secs, nanos); }
constexpr u64 U64_MAX = ~u64(0);

TEST(DurationTest, ConstructionCarriesAndConverts) {
  // 2,500,000,000 ns are 2 s and 500,000,000 ns, and the 2 s are added to the 1.
  EXPECT_EQ(d(1, 2'500'000'000), d(3, 500'000'000));
  // The largest u32 nanos value, hence the largest carry new_ can meet: 4 s, with 294,967,295 ns
  // left.
  EXPECT_EQ(d(0, 4'294'967'295u).as_secs(), 4u);
  EXPECT_EQ(d(0, 4'294'967'295u).subsec_nanos(), 294'967'295u);
  EXPECT_EQ(Duration::from_millis(1'234), d(1, 234'000'000));
  EXPECT_EQ(Duration::from_micros(1'000'001), d(1, 1'000));
  EXPECT_EQ(Duration::from_nanos(U64_MAX), d(18'446'744'073, 709'551'615));

  Duration x = d(5, 123'456'789);
  // The subsec forms leave out the 5 whole seconds and the as forms include them; both cut off the
  // rest, so 123.456789 ms reads as 123.
  EXPECT_EQ(x.subsec_millis(), 123u);
  EXPECT_EQ(x.subsec_micros(), 123'456u);
  EXPECT_EQ(x.as_millis(), u128(5'123));
  EXPECT_EQ(x.as_micros(), u128(5'123'456));
  EXPECT_EQ(x.as_nanos(), u128(5'123'456'789));
  // u64::MAX seconds in nanoseconds needs the u128 range.
  EXPECT_EQ(Duration::MAX.as_nanos(), u128(U64_MAX) * 1'000'000'000 + 999'999'999);
  EXPECT_TRUE(Duration::ZERO.is_zero());
  // Seconds decide first, however large the nanos are; nanos matter only when the seconds are
  // equal.
  EXPECT_LT(d(1, 999'999'999), d(2, 0));
  EXPECT_LT(d(2, 0), d(2, 1));
}

TEST(DurationTest, CheckedArithmetic) {
  // The nanos add up to 1,100,000,000, so one second is carried: 1 + 1 + 1 = 3 s.
  EXPECT_EQ(*d(1, 600'000'000).checked_add(d(1, 500'000'000)), d(3, 100'000'000));
  EXPECT_TRUE(Duration::MAX.checked_add(d(0, 1)).is_none());              // nanos carry overflows
  EXPECT_TRUE(d(U64_MAX, 0).checked_add(d(1, 0)).is_none());              // seconds overflow
  // Fills the nanos to their maximum without a carry, so the largest duration can still be
  // reached.
  EXPECT_EQ(*d(U64_MAX, 0).checked_add(d(0, 999'999'999)), Duration::MAX);

  EXPECT_EQ(*d(2, 0).checked_sub(d(1, 500'000'000)), d(0, 500'000'000));  // a second borrowed
  EXPECT_TRUE(d(1, 0).checked_sub(d(1, 1)).is_none());                    // borrow underflows
  EXPECT_TRUE(d(0, 5).checked_sub(d(1, 0)).is_none());
  EXPECT_EQ(*d(1, 1).checked_sub(d(1, 1)), Duration::ZERO);

  EXPECT_EQ(*d(0, 1).checked_mul(3'000'000'000u), d(3, 0));
  // The largest product of nanos and factor, about 4.29 * 10^18: it fits u64 but is far beyond
  // u32.
  EXPECT_EQ(*d(0, 999'999'999).checked_mul(4'294'967'295u), Duration::from_nanos(4'294'967'290'705'032'705ull));
  EXPECT_EQ(*d(2, 500'000'000).checked_mul(3), d(7, 500'000'000));
  // U64_MAX / 2 + 1 is 2^63, and doubling it gives 2^64, one more than the seconds can hold.
  EXPECT_TRUE(d(U64_MAX / 2 + 1, 0).checked_mul(2).is_none());
  // U64_MAX is divisible by 3, so the seconds come out at exactly U64_MAX and the nanos at
  // 999,999,999 with no carry. In the next case the nanos reach 1.5 s, and the carried second no
  // longer fits.
  EXPECT_EQ(*d(U64_MAX / 3, 333'333'333).checked_mul(3), Duration::MAX);
  EXPECT_TRUE(d(U64_MAX / 3, 500'000'000).checked_mul(3).is_none());     // the nanos carry overflows

  // 7 / 2 leaves 1 s over, which is turned into nanos and divided: 1,000,000,000 / 2.
  EXPECT_EQ(*d(7, 0).checked_div(2), d(3, 500'000'000));
  EXPECT_EQ(*d(1, 0).checked_div(3), d(0, 333'333'333));
  EXPECT_EQ(*Duration::MAX.checked_div(1), Duration::MAX);
  // The largest remainder times 10^9 stays within u64 and the nanos below 10^9.
  Duration q = *d(4'294'967'294, 999'999'999).checked_div(4'294'967'295u);
  // The seconds are one less than the divisor, so all of them remain: 4,294,967,294 * 10^9 /
  // 4,294,967,295 truncates to 999,999,999, and the share of the nanos is 0.
  EXPECT_EQ(q, d(0, 999'999'999));
  EXPECT_TRUE(d(1, 0).checked_div(0).is_none());
}

TEST(DurationTest, Operators) {
  Duration x = d(1, 0);
  x += d(0, 500'000'000);
  EXPECT_EQ(x, d(1, 500'000'000));
  // 500,000,000 ns are fewer than 600,000,000, so a second is borrowed: 1,500,000,000 -
  // 600,000,000.
  x -= d(0, 600'000'000);
  EXPECT_EQ(x, d(0, 900'000'000));
  x *= 3;
  EXPECT_EQ(x, d(2, 700'000'000));
  EXPECT_EQ(2 * x, x * 2);
  x /= 3;  // each part's share truncated: 700ms / 3 + 2s / 3
  // 2 s / 3 gives 666,666,666 ns and 700 ms / 3 gives 233,333,333 ns. Their sum is 1 ns short of
  // the exact 900 ms, so multiplying and then dividing by 3 does not restore x.
  EXPECT_EQ(x, d(0, 899'999'999));
  EXPECT_EQ(d(2, 0) - d(1, 500'000'000), d(0, 500'000'000));
  EXPECT_EQ(d(7, 0) / 2, d(3, 500'000'000));
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against the error
// output, so the changes to x do not reach the test itself.
TEST(DurationDeathTest, OperatorPanicsReportTheirTextAtTheLibrarySite) {
  EXPECT_DEATH((void)(d(U64_MAX, 0) + d(1, 0)), "panicked at 'overflow when adding durations', zorv/core/time:");
  EXPECT_DEATH({ Duration x = Duration::MAX; x += d(0, 1); }, "'overflow when adding durations'");
  EXPECT_DEATH((void)(d(1, 0) - d(1, 1)), "panicked at 'overflow when subtracting durations', zorv/core/time:");
  // Relies on a default-constructed Duration being shorter than 1 ns.
  EXPECT_DEATH({ Duration x; x -= d(0, 1); }, "'overflow when subtracting durations'");
  EXPECT_DEATH((void)(Duration::MAX * 2), "panicked at 'overflow when multiplying duration by scalar', zorv/core/time:");
  EXPECT_DEATH((void)(2 * Duration::MAX), "'overflow when multiplying duration by scalar'");
  EXPECT_DEATH((void)(d(1, 0) / 0), "panicked at 'divide by zero error when dividing duration by scalar', zorv/core/time:");
  EXPECT_DEATH({ Duration x = d(1, 0); x /= 0; }, "'divide by zero error when dividing duration by scalar'");
  // Duration::new reports the caller's position.
  EXPECT_DEATH((void)d(U64_MAX, 1'000'000'000), "panicked at 'overflow in Duration::new', .*tests/core/time_test:");
}

TEST(DurationTest, DebugForm) {
  struct Case {
    const char* want;
    std::string got;
  };
  // The unit is the largest one with a nonzero whole part, and it is chosen before rounding: 999.9
  // ms without decimals reads "1000ms", not "1s". Without a precision, trailing zeros are dropped.
  // Rounding half up turns 1.005 into 1.01 and 1.004999 into 1.00. The bytes C2 B5 are the micro
  // sign in UTF-8.
  const Case cases[] = {
      {"1.5s", str(zorv::format("{:?}", d(1, 500'000'000)))},
      {"0ns", str(zorv::format("{:?}", Duration::ZERO))},
      {"1ns", str(zorv::format("{:?}", d(0, 1)))},
      {"999ns", str(zorv::format("{:?}", d(0, 999)))},
      {"1ms", str(zorv::format("{:?}", Duration::from_millis(1)))},
      {"1.5\xC2\xB5s", str(zorv::format("{:?}", d(0, 1'500)))},
      {"999.999999ms", str(zorv::format("{:?}", d(0, 999'999'999)))},
      {"1.000000001s", str(zorv::format("{:?}", d(1, 1)))},
      {"100s", str(zorv::format("{:?}", d(100, 0)))},
      {"18446744073709551615.999999999s", str(zorv::format("{:?}", Duration::MAX))},
      // Precision rounds half up and pads with zeros.
      {"1.01s", str(zorv::format("{:.2?}", d(1, 5'000'000)))},
      {"1.00s", str(zorv::format("{:.2?}", d(1, 4'999'000)))},
      {"2s", str(zorv::format("{:.0?}", d(1, 500'000'000)))},
      {"1s", str(zorv::format("{:.0?}", d(1, 499'999'999)))},
      {"1000ms", str(zorv::format("{:.0?}", d(0, 999'900'000)))},
      {"2.00s", str(zorv::format("{:.2?}", d(1, 999'000'000)))},  // carry through every digit
      {"1.000000000000s", str(zorv::format("{:.12?}", d(1, 0)))},
      {"1.000000001000s", str(zorv::format("{:.12?}", d(1, 1)))},
      {"1.5000\xC2\xB5s", str(zorv::format("{:.4?}", d(0, 1'500)))},
      {"2\xC2\xB5s", str(zorv::format("{:.0?}", d(0, 1'500)))},
      {"7.000ns", str(zorv::format("{:.3?}", d(0, 7)))},
      // u64::MAX seconds rounding up needs one more integer digit.
      {"18446744073709551616s", str(zorv::format("{:.0?}", Duration::MAX))},
      // Sign-plus flag; width, fill and alignment are ignored.
      {"+1s", str(zorv::format("{:+?}", d(1, 0)))},
      {"+0ns", str(zorv::format("{:+?}", Duration::ZERO))},
      {"1.5s", str(zorv::format("{:10?}", d(1, 500'000'000)))},
      {"1.5s", str(zorv::format("{:*>10?}", d(1, 500'000'000)))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
