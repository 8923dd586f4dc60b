// The float grammar as a table, and the sign split.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/num/dec2flt/support.hpp"
#include "zorv/core/num/dec2flt/dec2flt.hpp"
#include "zorv/core/num/dec2flt/parse.hpp"

using namespace dec2flt_test;
using d2f::parse::ParseResult;

// The grammar as a table: the text after the sign and what the parser makes of it.
TEST(Dec2fltGrammar, Table) {
  // The outcomes a text can have: V also checks the digits and the exponent, while the other three
  // check the kind alone and leave the remaining columns unused.
  enum K { V, INF, ZERO, BAD };
  struct Case {
    const char* text;
    K kind;
    const char* integral;
    const char* fractional;
    // The exponent as written, not adjusted for the fractional digits: "1.5e-3" gives -3 with the
    // digits "1" and "5" kept apart.
    i64 exp;
  };
  // The rows pin down these rules: a digit is needed on at least one side of the point, leading
  // zeros of the exponent do not count towards its length, and an exponent of 18 digits takes a
  // shortcut chosen by its sign. A malformed tail still makes the text Invalid, even after such a
  // long exponent.
  const Case cases[] = {
      {"1", V, "1", "", 0},
      {"1.", V, "1", "", 0},
      {".5", V, "", "5", 0},
      {"1.5e-3", V, "1", "5", -3},
      {"1E+07", V, "1", "", 7},
      {"007.500", V, "007", "500", 0},
      {"1e000000000000000000000000000005", V, "1", "", 5},
      {"1.e5", V, "1", "", 5},
      {".5E-0", V, "", "5", 0},
      {"12345678901234567890.12345678901234567890", V, "12345678901234567890", "12345678901234567890", 0},
      {"0e00", V, "0", "", 0},
      {"1e99999999999999999", V, "1", "", 99999999999999999},      // 17 digits: still a value
      {"1e-99999999999999999", V, "1", "", -99999999999999999},
      {"9e+1234", V, "9", "", 1234},
      {"1e100000000000000000", INF, "", "", 0},                   // 18 digits
      {"1e-100000000000000000", ZERO, "", "", 0},
      {"0e100000000000000000", INF, "", "", 0},
      {"1.5e+00999999999999999999", INF, "", "", 0},
      {"", BAD, "", "", 0},
      {".", BAD, "", "", 0},
      {"e5", BAD, "", "", 0},
      {".e5", BAD, "", "", 0},
      {"1e", BAD, "", "", 0},
      {"1e+", BAD, "", "", 0},
      {"1e-", BAD, "", "", 0},
      {"1.5.3", BAD, "", "", 0},
      {"1 ", BAD, "", "", 0},
      {" 1", BAD, "", "", 0},
      {"1_000", BAD, "", "", 0},
      {"-1", BAD, "", "", 0},  // a second sign
      {"0x10", BAD, "", "", 0},
      {"inf", BAD, "", "", 0},
      {"NaN", BAD, "", "", 0},
      {"1e5x", BAD, "", "", 0},
      {"1e100000000000000000x", BAD, "", "", 0},
      {"1e+-5", BAD, "", "", 0},
      {"1.5f", BAD, "", "", 0},
      {"\xef\xbc\x91", BAD, "", "", 0},  // a full-width digit
      {"1\xc2\xb7" "5", BAD, "", "", 0},
  };
  for (const Case& c : cases) {
    // The checks below are shared by all rows, so a failure needs the text to show which row it
    // came from.
    SCOPED_TRACE(c.text);
    const ParseResult r = d2f::parse::parse_decimal(c.text);
    switch (c.kind) {
      case V:
        // ASSERT rather than EXPECT, because the lines below read decimal(), which is meaningful
        // only for a Valid result. A failure here ends the whole test, including the rows not yet
        // run.
        ASSERT_EQ(r.kind(), ParseResult::Kind::Valid);
        EXPECT_EQ(text(r.decimal().integral), c.integral);
        EXPECT_EQ(text(r.decimal().fractional), c.fractional);
        EXPECT_EQ(r.decimal().exp, c.exp);
        break;
      case INF: EXPECT_EQ(r.kind(), ParseResult::Kind::ShortcutToInf); break;
      case ZERO: EXPECT_EQ(r.kind(), ParseResult::Kind::ShortcutToZero); break;
      case BAD: EXPECT_EQ(r.kind(), ParseResult::Kind::Invalid); break;
    }
  }
  // The digit runs are views of the text itself.
  const char* s = "12.34";
  // In "12.34" the fraction starts at offset 3. Nothing is copied, so the text must outlive the
  // result.
  EXPECT_EQ(d2f::parse::parse_decimal(s).decimal().fractional.data(), reinterpret_cast<const u8*>(s + 3));
  // parse_exp on its own.
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), bytes("5"), "-0012"),
            ParseResult::Valid({bytes("1"), bytes("5"), -12}));
  // An exponent made only of zeros is the value 0, whereas an empty one is Invalid.
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), {}, "0000").decimal().exp, 0);
  EXPECT_EQ(d2f::parse::parse_exp(bytes("1"), {}, "").kind(), ParseResult::Kind::Invalid);
}

TEST(Dec2fltGrammar, SignAndDebugForms) {
  using d2f::parse::Sign;
  // extract_sign does not validate: a lone "-" splits into a sign and an empty rest, and rejecting
  // it is left to parse_decimal.
  auto split = d2f::extract_sign("-");
  EXPECT_EQ(split.sign, Sign::Negative);
  EXPECT_EQ(split.rest, Str(""));
  EXPECT_EQ(d2f::parse::parse_decimal(split.rest).kind(), ParseResult::Kind::Invalid);
  // Only one sign is taken off. The second stays in the rest, where the parser refuses it.
  split = d2f::extract_sign("+-1");
  EXPECT_EQ(split.sign, Sign::Positive);
  EXPECT_EQ(split.rest, Str("-1"));
  EXPECT_EQ(d2f::parse::parse_decimal(split.rest).kind(), ParseResult::Kind::Invalid);
  split = d2f::extract_sign("12");
  EXPECT_EQ(split.sign, Sign::Positive);
  EXPECT_EQ(split.rest, Str("12"));
  EXPECT_EQ(d2f::extract_sign("").rest, Str(""));

  // Digits print as byte values: '1' is 49 and '5' is 53.
  EXPECT_EQ(debug(d2f::parse::parse_decimal("1.5e-3")),
            "Valid(Decimal { integral: [49], fractional: [53], exp: -3 })");
  EXPECT_EQ(debug(d2f::parse::parse_decimal("1e100000000000000000")), "ShortcutToInf");
  EXPECT_EQ(debug(d2f::parse::parse_decimal("1e-100000000000000000")), "ShortcutToZero");
  EXPECT_EQ(debug(d2f::parse::parse_decimal("x")), "Invalid");
  EXPECT_EQ(debug(Sign::Negative), "Negative");
}
