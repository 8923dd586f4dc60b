// The digit generators against std::to_chars (shortest) and glibc's printf (exact),
// on random and adversarial 32- and 64-bit floats with fixed seeds, and Grisu against
// Dragon wherever Grisu does not decline.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/core/num/flt2dec/support.hpp"
#include "zorv/core/num/flt2dec/strategy/dragon.hpp"
#include "zorv/core/num/flt2dec/strategy/grisu.hpp"

using namespace flt2dec_test;
using zorv::u32;
using zorv::u64;
namespace grisu = zorv::flt2dec::strategy::grisu;
namespace dragon = zorv::flt2dec::strategy::dragon;

namespace {

// A positive finite double with uniformly random bits.
double random_double(std::mt19937_64& rng) {
  for (;;) {
    double v = std::bit_cast<double>(rng() & 0x7fffffffffffffff);
    if (std::isfinite(v) && v != 0) return v;
  }
}
float random_float(std::mt19937_64& rng) {
  for (;;) {
    float v = std::bit_cast<float>(u32(rng()) & 0x7fffffff);
    if (std::isfinite(v) && v != 0) return v;
  }
}

// Values where digit generation is delicate: powers of two and ten, the ends of
// the range and of each binade, their neighbours, and short decimals and exact
// binary fractions whose digits end in ties.
std::vector<double> adversarial_doubles() {
  std::vector<double> out;
  auto add = [&](double v) {
    for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, INFINITY)})
      if (std::isfinite(w) && w > 0) out.push_back(w);
  };
  for (int e = -1074; e <= 1023; ++e) add(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e) add(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
  add(std::numeric_limits<double>::max());
  add(std::numeric_limits<double>::min());
  add(std::numeric_limits<double>::denorm_min());
  add(std::bit_cast<double>(u64(0x000fffffffffffff)));  // largest subnormal
  for (int i = 1; i < 2000; ++i) {
    add(i + 0.5);
    add(i / 8.0);
    add(i * 0.001);
    add(std::ldexp(double(i), -30));
  }
  for (double v : {0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 9.5, 99.5, 0.125, 0.375, 1e23, 9007199254740993.0})
    add(v);
  return out;
}

std::vector<float> adversarial_floats() {
  std::vector<float> out;
  auto add = [&](float v) {
    for (float w : {v, std::nextafter(v, 0.0f), std::nextafter(v, INFINITY)})
      if (std::isfinite(w) && w > 0) out.push_back(w);
  };
  for (int e = -149; e <= 127; ++e) add(std::ldexp(1.0f, e));
  for (int e = -45; e <= 38; ++e) add(std::strtof(("1e" + std::to_string(e)).c_str(), nullptr));
  add(std::numeric_limits<float>::max());
  add(std::numeric_limits<float>::min());
  add(std::numeric_limits<float>::denorm_min());
  for (int i = 1; i < 2000; ++i) {
    add(i + 0.5f);
    add(i / 8.0f);
    add(i * 0.001f);
  }
  return out;
}

}  // namespace

TEST(ShortestDigits, DoublesMatchToChars) {
  std::mt19937_64 rng(20240601);
  long declined = 0;
  const long COUNT = scaled(1000000);
  u8 buf[zorv::flt2dec::MAX_SIG_DIGITS];
  for (long i = 0; i < COUNT; ++i) {
    double v = random_double(rng);
    auto d = decoded(v);
    if (grisu::format_shortest_opt(d, zorv::Slice<u8>(buf)).is_none()) declined += 1;
    ASSERT_TRUE(shortest_matches(v, shortest(grisu::format_shortest, v))) << std::hexfloat << v;
  }
  for (double v : adversarial_doubles()) {
    ASSERT_TRUE(shortest_matches(v, shortest(grisu::format_shortest, v))) << std::hexfloat << v;
    ASSERT_TRUE(shortest_matches(v, shortest(dragon::format_shortest, v))) << std::hexfloat << v;
  }
  // The fast path settles nearly every value.
  EXPECT_LT(declined, COUNT / 100);
}

TEST(ShortestDigits, FloatsMatchToChars) {
  std::mt19937_64 rng(77);
  long declined = 0;
  const long COUNT = scaled(1000000);
  u8 buf[zorv::flt2dec::MAX_SIG_DIGITS];
  for (long i = 0; i < COUNT; ++i) {
    float v = random_float(rng);
    auto d = decoded(v);
    if (grisu::format_shortest_opt(d, zorv::Slice<u8>(buf)).is_none()) declined += 1;
    ASSERT_TRUE(shortest_matches(v, shortest(grisu::format_shortest, v))) << std::hexfloat << v;
  }
  for (float v : adversarial_floats()) {
    ASSERT_TRUE(shortest_matches(v, shortest(grisu::format_shortest, v))) << std::hexfloat << v;
    ASSERT_TRUE(shortest_matches(v, shortest(dragon::format_shortest, v))) << std::hexfloat << v;
  }
  EXPECT_LT(declined, COUNT / 100);
}

// Dragon on its own (the wrappers only reach it for declined values).
TEST(ShortestDigits, DragonMatchesToChars) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 30000; ++i) {
    double v = random_double(rng);
    ASSERT_TRUE(shortest_matches(v, shortest(dragon::format_shortest, v))) << std::hexfloat << v;
    float f = random_float(rng);
    ASSERT_TRUE(shortest_matches(f, shortest(dragon::format_shortest, f))) << std::hexfloat << f;
  }
}

TEST(ShortestDigits, GrisuAgreesWithDragon) {
  std::mt19937_64 rng(6);
  u8 gbuf[zorv::flt2dec::MAX_SIG_DIGITS];
  for (long i = 0, n = scaled(30000); i < n; ++i) {
    double v = random_double(rng);
    auto g = grisu::format_shortest_opt(decoded(v), zorv::Slice<u8>(gbuf));
    if (g.is_some()) ASSERT_EQ(from(*g), shortest(dragon::format_shortest, v)) << std::hexfloat << v;
  }
}

namespace {

// The number of digits to ask for: mostly short, sometimes long.
int random_ndigits(std::mt19937_64& rng) {
  switch (rng() % 8) {
    case 0: return rng() % 4 == 0 ? 1 + int(rng() % 800) : 1 + int(rng() % 60);
    case 1: return 17 + int(rng() % 10);
    default: return 1 + int(rng() % 20);
  }
}

void check_exact(double v, int n) {
  DigitsK want = printf_exact(v, n);
  ASSERT_EQ(exact(grisu::format_exact, v, usize(n)), want) << std::hexfloat << v << " n=" << n;
  if (n <= 40) {
    DigitsK d = exact(dragon::format_exact, v, usize(n));
    ASSERT_EQ(d, want) << "dragon " << std::hexfloat << v << " n=" << n;
  }
}

void check_fixed(double v, int frac) {
  DigitsK got = exact(grisu::format_exact, v, 1024, zorv::i16(-frac));
  // A value exactly half a unit of the last kept place with no digit kept (0.5 at
  // frac 0) rounds up here, where printf rounds it to the even 0.
  DigitsK expansion = printf_exact(v, 40);
  if (expansion.digits == "5" + std::string(39, '0') && expansion.k == -frac) {
    ASSERT_EQ(got, (DigitsK{"1", zorv::i16(-frac + 1)})) << std::hexfloat << v << " frac=" << frac;
    return;
  }
  ASSERT_EQ(render_fixed(got, frac), printf_fixed(v, frac)) << std::hexfloat << v << " frac=" << frac << " " << got;
}

}  // namespace

TEST(ExactDigits, MatchesPrintfScientific) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 100000; ++i) {
    double v = random_double(rng);
    check_exact(v, random_ndigits(rng));
    if (::testing::Test::HasFatalFailure()) return;
    float f = random_float(rng);
    check_exact(double(f), 1 + int(rng() % 12));
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (double v : adversarial_doubles()) {
    for (int n : {1, 2, 3, 16, 17, 18}) {
      check_exact(v, n);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  for (float f : adversarial_floats()) {
    for (int n : {1, 2, 8, 9, 10}) {
      check_exact(double(f), n);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(ExactDigits, MatchesPrintfFixed) {
  std::mt19937_64 rng(123);
  for (int i = 0; i < 50000; ++i) {
    // Values spread over magnitudes where fixed notation is used in practice.
    double v = std::ldexp(double(rng() >> 11) / double(u64(1) << 53), int(rng() % 140) - 70);
    if (v == 0) continue;
    int frac = rng() % 8 == 0 ? int(rng() % 400) : int(rng() % 25);
    check_fixed(v, frac);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (double v : adversarial_doubles()) {
    for (int frac : {0, 1, 3, 20}) {
      check_fixed(v, frac);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(ExactDigits, GrisuAgreesWithDragon) {
  std::mt19937_64 rng(8);
  std::vector<u8> gbuf(64);
  for (int i = 0; i < 30000; ++i) {
    double v = random_double(rng);
    usize n = usize(1 + rng() % 30);
    zorv::i16 limit = rng() % 2 ? INT16_MIN : zorv::i16(int(rng() % 700) - 350);
    auto g = grisu::format_exact_opt(decoded(v), zorv::Slice<u8>(gbuf.data(), n), limit);
    if (g.is_none()) continue;
    DigitsK got = from(*g);
    ASSERT_EQ(got, exact(dragon::format_exact, v, n, limit)) << std::hexfloat << v << " n=" << n << " limit=" << limit;
  }
}

// The fast path decides nearly every request of 11 to 17 digits (requests ending in
// the integral part of the scaled value are often declined, as are those beyond
// the precision of 64 bits).
TEST(ExactDigits, GrisuRarelyDeclines) {
  std::mt19937_64 rng(9);
  u8 buf[17];
  int declined = 0;
  constexpr int COUNT = 20000;
  for (int i = 0; i < COUNT; ++i) {
    double v = random_double(rng);
    usize n = usize(11 + rng() % 7);
    if (grisu::format_exact_opt(decoded(v), zorv::Slice<u8>(buf, n), INT16_MIN).is_none()) declined += 1;
  }
  EXPECT_LT(declined, COUNT / 50);
}
