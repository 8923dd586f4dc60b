/*
 * Checks Fp, a 64-bit mantissa f with an i16 exponent e, through its multiplication and its two
 * normalizations. Hand-picked edge values come first, then random ones from fixed seeds are
 * compared with a plain reference, so failures repeat. The death tests cover shifts that would
 * lose bits and exponents that leave the i16 range.
 */
#include "zorv/core/num/diy_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

using zorv_test::debug;

using zorv::i16;
using zorv::u128;
using zorv::u64;
using zorv::num::Fp;

TEST(Fp, MulEdgesAndDebug) {
  // 2^63 * 2^63 = 2^126, whose upper half is 2^62. The product is not normalized again.
  EXPECT_EQ((Fp{u64(1) << 63, 0}.mul(Fp{u64(1) << 63, 0})), (Fp{u64(1) << 62, 64}));
  // The discarded half rounds up from one half.
  EXPECT_EQ((Fp{u64(1) << 63, 0}.mul(Fp{1, 0})), (Fp{1, 64}));
  EXPECT_EQ((Fp{(u64(1) << 63) - 1, 0}.mul(Fp{1, 0})), (Fp{0, 64}));
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the upper half is 2^64 - 2.
  EXPECT_EQ((Fp{~u64(0), -10}.mul(Fp{~u64(0), -20})), (Fp{~u64(0) - 1, 34}));
  EXPECT_EQ(debug(Fp{123, -4}), "Fp { f: 123, e: -4 }");
}

// Fp::mul is the upper half of the 128-bit product rounded half up.
TEST(Fp, MulMatchesU128) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 200000; ++i) {
    // About a quarter of the mantissas are shifted down, so that short ones occur too.
    u64 a = rng() >> (rng() % 4 == 0 ? rng() % 64 : 0), b = rng();
    i16 ea = i16(int(rng() % 2000) - 1000), eb = i16(int(rng() % 2000) - 1000);
    Fp r = Fp{a, ea}.mul(Fp{b, eb});
    // Adding the half cannot overflow: the largest product leaves almost 2^65 of room.
    u128 ref = (u128(a) * b + (u128(1) << 63)) >> 64;
    ASSERT_EQ(r.f, u64(ref)) << a << " * " << b;
    ASSERT_EQ(r.e, ea + eb + 64);
  }
}

TEST(Fp, Normalize) {
  EXPECT_EQ((Fp{1, 0}.normalize()), (Fp{u64(1) << 63, -63}));
  EXPECT_EQ((Fp{u64(1) << 63, 5}.normalize()), (Fp{u64(1) << 63, 5}));
  // Zero is shifted by 63, not 64, so its exponent drops to -63.
  EXPECT_EQ((Fp{0, 0}.normalize()), (Fp{0, -63}));
  std::mt19937_64 rng(2);
  for (int i = 0; i < 10000; ++i) {
    // Setting the low bit keeps f nonzero, so lz is at most 63 and the shift below is defined.
    u64 f = (rng() >> (rng() % 64)) | 1;
    int lz = std::countl_zero(f);
    EXPECT_EQ((Fp{f, 100}.normalize()), (Fp{f << lz, i16(100 - lz)}));
  }
  EXPECT_EQ((Fp{0xff, 8}.normalize_to(0)), (Fp{0xff00, 0}));
  EXPECT_EQ((Fp{0xff, 8}.normalize_to(8)), (Fp{0xff, 8}));
  EXPECT_EQ((Fp{1, 0}.normalize_to(-63)), (Fp{u64(1) << 63, -63}));
  // Zero has no bits to lose, so even a distance of 200 is accepted.
  EXPECT_EQ((Fp{0, 100}.normalize_to(-100)), (Fp{0, -100}));
}

TEST(FpDeathTest, Panics) {
  EXPECT_DEATH((Fp{1, 0}.normalize_to(1)), "panicked at 'assertion failed: edelta >= 0', .*zorv/core/num/diy_float:");
  // 3 << 63 loses its upper bit, and shifting back gives 1 instead of 3.
  EXPECT_DEATH((Fp{3, 0}.normalize_to(-63)),
               "assertion failed: `\\(left == right\\)`\n  left: `1`,\n right: `3`', .*zorv/core/num/diy_float:");
  // A shift of 64 or more cannot keep a nonzero mantissa.
  EXPECT_DEATH((Fp{1, 0}.normalize_to(-64)), "left: `0`,\n right: `1`");
  EXPECT_DEATH((Fp{1, 32767}.mul(Fp{1, 0})), "attempt to add with overflow");
  EXPECT_DEATH((Fp{1, -32768}.normalize()), "attempt to subtract with overflow");
}
