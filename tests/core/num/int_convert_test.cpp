// Checked conversions between the integer types.
#include <gtest/gtest.h>

#include "zorv/core/num/int_convert.hpp"

using zorv::i128;
using zorv::i16;
using zorv::i32;
using zorv::i64;
using zorv::i8;
using zorv::isize;
using zorv::u128;
using zorv::u16;
using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::num::IntErrorKind;

// Checks that try_from gives the value when the target type can hold it and an error otherwise,
// never a wrapped result. Pairs of inputs sit on both sides of a limit, across signed and unsigned
// types up to 128 bits, and a loop then compares every i16 with plain range tests.
TEST(TryFromInt, CheckedNarrowing) {
  using zorv::num::try_from;
  EXPECT_EQ(try_from<u8>(200).unwrap(), 200);
  EXPECT_TRUE(try_from<u8>(256).is_err());
  EXPECT_TRUE(try_from<u8>(-1).is_err());
  EXPECT_EQ(try_from<i8>(-128).unwrap(), -128);
  EXPECT_TRUE(try_from<i8>(-129).is_err());
  // The byte 0x80 would read as -128 in an i8, so the check must go by value and not by bit
  // pattern.
  EXPECT_TRUE(try_from<i8>(u8(128)).is_err());
  EXPECT_EQ(try_from<u32>(i64(4294967295)).unwrap(), 4294967295u);
  EXPECT_TRUE(try_from<u32>(i64(4294967296)).is_err());
  EXPECT_TRUE(try_from<i64>(~u64(0)).is_err());
  EXPECT_EQ(try_from<u64>(std::numeric_limits<i64>::max()).unwrap(), u64(std::numeric_limits<i64>::max()));
  EXPECT_TRUE(try_from<u64>(std::numeric_limits<i64>::min()).is_err());
  EXPECT_TRUE(try_from<i64>(zorv::num::MAX_VALUE<u128>).is_err());
  EXPECT_TRUE(try_from<u128>(zorv::num::MIN_VALUE<i128>).is_err());
  // 2^126 is below the i128 maximum of 2^127 - 1; the next case, 2^127, is one above it.
  EXPECT_EQ(try_from<i128>(u128(1) << 126).unwrap(), i128(u128(1) << 126));
  EXPECT_TRUE(try_from<i128>(u128(1) << 127).is_err());
  EXPECT_EQ(try_from<i16>(i128(-32768)).unwrap(), -32768);
  EXPECT_EQ(try_from<u16>(u8(7)).unwrap(), 7);
  // Every i16 value against u8 and i8.
  for (int v = -32768; v <= 32767; ++v) {
    ASSERT_EQ(try_from<u8>(i16(v)).is_ok(), v >= 0 && v <= 255);
    ASSERT_EQ(try_from<i8>(i16(v)).is_ok(), v >= -128 && v <= 127);
  }
  // fits must remain usable in constant expressions, or this line stops compiling.
  static_assert(!zorv::num::fits<u8>(300) && zorv::num::fits<i8>(-128));
}
