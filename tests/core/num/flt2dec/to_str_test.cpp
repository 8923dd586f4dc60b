// The sign rule, the bound on the exact expansion, the four float-to-parts
// conversions and their contract panics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "zorv/core/num/flt2dec/to_str.hpp"

namespace {

using namespace zorv;
using flt2dec::Formatted;
using flt2dec::Part;
using flt2dec::PartBuf;
using flt2dec::Sign;
using flt2dec::decoder::FullDecoded;

// Turns floating-point values into signs and digit parts, and compares the rendered text with
// fixed strings. A conversion takes caller-supplied digit and part buffers and hands back a
// Formatted; text() asks that for its length, writes it into a vector of exactly that size and
// returns a string. The Conversions lambdas share one set of buffers, so each result is rendered
// before the next call reuses them. The sign table and the size bound are tested apart from the
// conversions, and the last test hands over short or malformed arguments and matches the panic
// message.
std::string text(const Formatted& f) {
  std::vector<u8> out(f.len());
  Option<usize> n = f.write(Slice<u8>(out.data(), out.size()));
  EXPECT_TRUE(n.is_some());
  return std::string(out.begin(), out.end());
}

// Views the characters as bytes without copying, so the argument must outlive the slice; the
// string literals used here do. strlen leaves the terminating zero out of the length.
Slice<const u8> digits(const char* s) { return Slice<const u8>(reinterpret_cast<const u8*>(s), std::strlen(s)); }

TEST(Flt2decSign, EveryModeAndClass) {
  // One positive value serves for both signs, because determine_sign takes the negative flag as a
  // separate argument.
  const auto finite = flt2dec::decoder::decode(1.0).full;
  struct Case {
    Sign sign;
    // The expected sign text per class of value, with "" for no sign. The nan column is checked
    // with the negative flag both clear and set, so a NaN must ignore it.
    const char *nan, *neg, *pos, *pos_zero, *neg_zero;
  };
  // The Raw modes differ from their plain partners in the neg_zero column alone: MinusPlus prints
  // -0.0 with "+", MinusPlusRaw with "-".
  const Case cases[] = {
      {Sign::Minus, "", "-", "", "", ""},
      {Sign::MinusRaw, "", "-", "", "", "-"},
      {Sign::MinusPlus, "", "-", "+", "+", "+"},
      {Sign::MinusPlusRaw, "", "-", "+", "+", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sign));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Nan(), false), Str(c.nan));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Nan(), true), Str(c.nan));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, finite, true), Str(c.neg));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Infinite(), true), Str(c.neg));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, finite, false), Str(c.pos));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Infinite(), false), Str(c.pos));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Zero(), false), Str(c.pos_zero));
    EXPECT_EQ(flt2dec::determine_sign(c.sign, FullDecoded::Zero(), true), Str(c.neg_zero));
  }
}

TEST(Flt2decMaxBufLen, BoundsTheExactExpansion) {
  // The bound starts at 21 and grows with the size of the binary exponent. From 0 to 971 it rises
  // by 303, about 0.312 digits per step, just over log10(2) = 0.301. Down to -1074 it rises by
  // 805, about 0.75 per step, over the 0.699 digits that each further halving adds.
  EXPECT_EQ(flt2dec::estimate_max_buf_len(0), 21u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(-1), 21u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(4), 22u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(-1074), 826u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(-1076), 828u);
  EXPECT_EQ(flt2dec::estimate_max_buf_len(971), 324u);
  // Every finite double's expansion fits: the smallest subnormal has 751
  // significant digits, the smallest normal 715.
  for (double v : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max(), 0.1, 3.0}) {
    auto d = flt2dec::decoder::decode(v).full.finite();
    char buf[2000];
    // 901 significant digits are more than the 751 that the longest expansion needs, so nothing is
    // rounded off and the rest is zeros. The text stays near 910 characters, well inside the 2000.
    std::snprintf(buf, sizeof buf, "%.900e", v);
    // Cuts the exponent off. With the point and the trailing zeros gone too, the length is the
    // count of significant digits: 3.0 shrinks to "3".
    std::string m(buf, std::strchr(buf, 'e'));
    m.erase(1, 1);  // the point
    while (m.back() == '0') m.pop_back();
    EXPECT_LE(m.size(), flt2dec::estimate_max_buf_len(d.exp)) << v;
    // This is what lets the conversions below use a 1024-byte buffer for any of these doubles.
    EXPECT_LE(flt2dec::estimate_max_buf_len(d.exp), 1024u);
  }
}

// The conversions themselves, including the bounds of the shortest exponential
// form and buffers of exactly the documented minimum size.
TEST(Flt2decToStr, Conversions) {
  // Exactly the minimum that the shortest forms accept, so a write past that size would overrun
  // this array.
  u8 small[flt2dec::MAX_SIG_DIGITS];
  u8 big[1024];
  // The exponential forms need six parts and the positional ones four, so one buffer of six serves
  // both.
  PartBuf<6> parts;
  // frac is a minimum number of fraction digits, filled up with zeros: 0.3 with frac 3 gives
  // 0.300.
  auto shortest = [&](double v, Sign s, usize frac) {
    return text(flt2dec::to_shortest_str(v, s, frac, small, parts.slice()));
  };
  // lo and hi bound the decimal exponent x, where the leading digit stands for 10^x. Positional
  // form is used for lo <= x < hi, and equal bounds leave an empty range, which forces the
  // exponential form.
  auto shortest_exp = [&](double v, i16 lo, i16 hi, bool upper) {
    return text(flt2dec::to_shortest_exp_str(v, Sign::Minus, {lo, hi}, upper, small, parts.slice()));
  };
  // n counts all significant digits, including the one before the point.
  auto exact_exp = [&](double v, usize n, bool upper) {
    return text(flt2dec::to_exact_exp_str(v, Sign::Minus, n, upper, big, parts.slice()));
  };
  // Here frac is the exact number of fraction digits, so the value is rounded to it as well as
  // padded.
  auto fixed = [&](double v, Sign s, usize frac) {
    return text(flt2dec::to_exact_fixed_str(v, s, frac, big, parts.slice()));
  };

  EXPECT_EQ(shortest(0.0, Sign::Minus, 0), "0");
  // The raw mode keeps the sign of negative zero, and the padding applies to zero as to other
  // numbers.
  EXPECT_EQ(shortest(-0.0, Sign::MinusRaw, 3), "-0.000");
  EXPECT_EQ(shortest(0.3, Sign::MinusPlus, 3), "+0.300");
  // NaN drops its sign even in a raw mode, and the requested fraction digit adds nothing to the
  // text.
  EXPECT_EQ(shortest(-NAN, Sign::MinusRaw, 1), "NaN");
  EXPECT_EQ(shortest(-INFINITY, Sign::MinusPlus, 1), "-inf");

  // %g-like bounds: positional while -4 <= x < 16.
  EXPECT_EQ(shortest_exp(0.0, -4, 16, false), "0");
  // Zero counts as exponent 0, which lies below the lower bound 1, so it is written with an
  // exponent.
  EXPECT_EQ(shortest_exp(0.0, 1, 16, false), "0e0");
  EXPECT_EQ(shortest_exp(0.0, 0, 0, true), "0E0");
  EXPECT_EQ(shortest_exp(1e-4, -4, 16, false), "0.0001");
  EXPECT_EQ(shortest_exp(1e-5, -4, 16, false), "1e-5");
  // The upper bound is exclusive: 1e15 has x = 15 and stays positional, while 1e16 has x = 16 and
  // does not.
  EXPECT_EQ(shortest_exp(1e15, -4, 16, false), "1000000000000000");
  EXPECT_EQ(shortest_exp(1e16, -4, 16, true), "1E16");
  // 123.25 has x = 2, the one exponent that the range 2 to 3 admits; 12.5 has x = 1 and falls
  // below it.
  EXPECT_EQ(shortest_exp(123.25, 2, 3, false), "123.25");
  EXPECT_EQ(shortest_exp(12.5, 2, 3, false), "1.25e1");
  EXPECT_EQ(shortest_exp(INFINITY, 0, 0, false), "inf");

  EXPECT_EQ(exact_exp(0.0, 1, false), "0e0");
  // Four digits of zero are one before the point and three after it.
  EXPECT_EQ(exact_exp(0.0, 4, true), "0.000E0");
  EXPECT_EQ(exact_exp(1.0 / 3, 3, false), "3.33e-1");
  EXPECT_EQ(exact_exp(9.99, 2, false), "1.0e1");   // the carry raises the exponent
  EXPECT_EQ(exact_exp(0.125, 2, false), "1.2e-1");  // exact tie to even
  EXPECT_EQ(exact_exp(1.0, 30, false), "1." + std::string(29, '0') + "e0");
  // More digits than the expansion has: zeros beyond it take no buffer.
  EXPECT_EQ(exact_exp(0.5, 2000, false), "5." + std::string(1999, '0') + "e-1");
  {
    // The expansion has 22 digits. The 40 digits asked for below are those 22 and 18 zeros that
    // take no buffer, which is why 26 bytes are enough.
    const double two70 = std::ldexp(1.0, 70);  // 1180591620717411303424
    u8 maxlen[26];                              // estimate_max_buf_len of 2^70: any digit count
    EXPECT_EQ(text(flt2dec::to_exact_exp_str(two70, Sign::Minus, 40, false, maxlen, parts.slice())),
              "1.180591620717411303424" + std::string(18, '0') + "e21");
    EXPECT_EQ(text(flt2dec::to_exact_fixed_str(two70, Sign::Minus, 3, maxlen, parts.slice())),
              "1180591620717411303424.000");
    // Three bytes are below the size bound but match the digit count, which is the other way to
    // meet the precondition. 0.6666... is rounded within them to 6.67.
    u8 three[3];  // or exactly the digits asked for
    EXPECT_EQ(text(flt2dec::to_exact_exp_str(2.0 / 3, Sign::Minus, 3, false, three, parts.slice())), "6.67e-1");
  }

  EXPECT_EQ(fixed(0.0, Sign::MinusPlus, 2), "+0.00");
  // Minus hides the sign of a true negative zero, whereas the next case is a nonzero negative that
  // merely rounds to zero and so keeps it.
  EXPECT_EQ(fixed(-0.0, Sign::Minus, 0), "0");
  EXPECT_EQ(fixed(-0.001, Sign::Minus, 1), "-0.0");  // rounds to zero, keeps the sign
  EXPECT_EQ(fixed(0.001, Sign::MinusPlus, 0), "+0");
  EXPECT_EQ(fixed(0.5, Sign::Minus, 0), "1");  // a tie with no digit kept rounds up
  EXPECT_EQ(fixed(0.4, Sign::Minus, 0), "0");
  // The carry out of the leading 9 adds an integer digit, so the result is longer than the digits
  // kept.
  EXPECT_EQ(fixed(9.5, Sign::Minus, 0), "10");
  EXPECT_EQ(fixed(0.95, Sign::Minus, 1), "0.9");  // 0.9499999...
  // The fixed form has no switch to an exponent: all 22 integer digits are written out.
  EXPECT_EQ(fixed(1e21, Sign::Minus, 1), "1000000000000000000000.0");
  // The exact value of this double ends after 55 fraction digits. The other 39945 zeros could not
  // fit the 1024-byte buffer, so they have to be described by a part instead of stored.
  EXPECT_EQ(fixed(0.1, Sign::Minus, 40000), "0.1000000000000000055511151231257827021181583404541015625" +
                                                std::string(40000 - 55, '0'));

  // The float forms decode as 32-bit floats.
  EXPECT_EQ(text(flt2dec::to_shortest_str(0.1f, Sign::Minus, 0, small, parts.slice())), "0.1");
  // Equal bounds again force the exponent. The single digit 3 suffices because it need only tell
  // the value from its neighbours among 32-bit floats.
  EXPECT_EQ(text(flt2dec::to_shortest_exp_str(3e38f, Sign::Minus, {0, 0}, false, small, parts.slice())), "3e38");
  // The float nearest 0.1 is 0.10000000149011..., so ten digits round the 149 at the end up to 15.
  EXPECT_EQ(text(flt2dec::to_exact_exp_str(0.1f, Sign::Minus, 10, false, big, parts.slice())), "1.000000015e-1");
  EXPECT_EQ(text(flt2dec::to_exact_fixed_str(0.1f, Sign::Minus, 12, big, parts.slice())), "0.100000001490");
}

TEST(Flt2decToStrDeathTest, ContractPanics) {
  u8 buf[1024];
  PartBuf<6> parts;
  // p3 and p5 are one short of the minimum of four and six parts, so each trips the length check
  // and nothing else.
  Slice<Part> p3(parts.slice().data(), 3);
  Slice<Part> p5(parts.slice().data(), 5);
  Slice<u8> b16(buf, 16);
  // Builds the regular expression for a panic. The message passes through re() because it contains
  // brackets and parentheses that have a meaning in a pattern; line and column match any number,
  // so edits that move the assertion do not break the test.
  auto msg = [](const char* m, const char* file) {
    return "panicked at '" + zorv_test::re(m) + "', zorv/core/num/flt2dec/" + file + ":[0-9]+:[0-9]+";
  };
  EXPECT_DEATH(flt2dec::to_shortest_str(1.0, Sign::Minus, 0, buf, p3), msg("assertion failed: parts.len() >= 4", "to_str"));
  EXPECT_DEATH(flt2dec::to_shortest_str(1.0, Sign::Minus, 0, b16, parts.slice()),
               msg("assertion failed: buf.len() >= MAX_SIG_DIGITS", "to_str"));
  EXPECT_DEATH(flt2dec::to_shortest_exp_str(1.0, Sign::Minus, {0, 0}, false, buf, p5),
               msg("assertion failed: parts.len() >= 6", "to_str"));
  EXPECT_DEATH(flt2dec::to_shortest_exp_str(1.0, Sign::Minus, {0, 0}, false, b16, parts.slice()),
               msg("assertion failed: buf.len() >= MAX_SIG_DIGITS", "to_str"));
  // Reversed bounds are refused, while the equal bounds {0, 0} used above are legal.
  EXPECT_DEATH(flt2dec::to_shortest_exp_str(1.0, Sign::Minus, {1, 0}, false, buf, parts.slice()),
               msg("assertion failed: dec_bounds.0 <= dec_bounds.1", "to_str"));
  EXPECT_DEATH(flt2dec::to_exact_exp_str(1.0, Sign::Minus, 1, false, buf, p5),
               msg("assertion failed: parts.len() >= 6", "to_str"));
  // The digit count is checked for zero as well, though zero has no digits to generate.
  EXPECT_DEATH(flt2dec::to_exact_exp_str(0.0, Sign::Minus, 0, false, buf, parts.slice()),
               msg("assertion failed: ndigits > 0", "to_str"));
  // Both halves of the condition must fail: 20 bytes are fewer than the 22 digits asked for, and
  // the size bound is at least 21.
  EXPECT_DEATH(flt2dec::to_exact_exp_str(0.5, Sign::Minus, 22, false, Slice<u8>(buf, 20), parts.slice()),
               msg("assertion failed: buf.len() >= ndigits || buf.len() >= maxlen", "to_str"));
  EXPECT_DEATH(flt2dec::to_exact_fixed_str(1.0, Sign::Minus, 1, buf, p3), msg("assertion failed: parts.len() >= 4", "to_str"));
  // The fixed form has no digit count to fall back on, so a buffer below the size bound is refused
  // outright, even for 1.0.
  EXPECT_DEATH(flt2dec::to_exact_fixed_str(1.0, Sign::Minus, 1, Slice<u8>(buf, 20), parts.slice()),
               msg("assertion failed: buf.len() >= maxlen", "to_str"));

  // From here on the functions that assemble parts from ready digits are called directly. They
  // want a non-empty digit run without a leading zero, since the first digit fixes where the point
  // or exponent goes.
  EXPECT_DEATH(flt2dec::digits_to_dec_str(Slice<const u8>(), 1, 0, parts.slice()),
               msg("assertion failed: !buf.is_empty()", "assembly"));
  EXPECT_DEATH(flt2dec::digits_to_dec_str(digits("01"), 1, 0, parts.slice()),
               msg("assertion failed: buf[0] > b\\'0\\'", "assembly"));
  EXPECT_DEATH(flt2dec::digits_to_dec_str(digits("1"), 1, 0, p3), msg("assertion failed: parts.len() >= 4", "assembly"));
  EXPECT_DEATH(flt2dec::digits_to_exp_str(Slice<const u8>(), 1, 0, false, parts.slice()),
               msg("assertion failed: !buf.is_empty()", "assembly"));
  EXPECT_DEATH(flt2dec::digits_to_exp_str(digits("0"), 1, 0, false, parts.slice()),
               msg("assertion failed: buf[0] > b\\'0\\'", "assembly"));
  EXPECT_DEATH(flt2dec::digits_to_exp_str(digits("1"), 1, 0, false, p5), msg("assertion failed: parts.len() >= 6", "assembly"));
}

}  // namespace
