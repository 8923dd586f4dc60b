// The non-zero integer types: construction and parsing.
#include <gtest/gtest.h>

#include "tests/core/num/int_error_support.hpp"
#include "tests/support/show.hpp"
#include "zorv/core/num/from_str.hpp"
#include "zorv/core/num/nonzero.hpp"

using zorv::i128;
using zorv::num::IntErrorKind;
using int_parse_test::kind_of;
using zorv_test::debug;
using zorv_test::display;

namespace {

// Builds non-zero integers from values and from text. Construction returns an empty option for
// zero; parsing reports zero as its own error kind and otherwise passes on the errors of the plain
// integer. The constants hold the kinds as ints, to match what kind_of returns.
constexpr int EMPTY = int(IntErrorKind::Empty);
constexpr int DIGIT = int(IntErrorKind::InvalidDigit);
constexpr int POS = int(IntErrorKind::PosOverflow);
constexpr int NEG = int(IntErrorKind::NegOverflow);
constexpr int ZERO = int(IntErrorKind::Zero);

}  // namespace

TEST(NonZero, ConstructionAndParsing) {
  EXPECT_FALSE(zorv::NonZeroU32::new_(0).is_some());
  EXPECT_EQ(zorv::NonZeroU32::new_(5).unwrap().get(), 5u);
  // Display, Debug and the hexadecimal form print the bare number, with no wrapper around it.
  EXPECT_EQ(display(zorv::NonZeroI16::new_(-12).unwrap()), "-12");
  EXPECT_EQ(debug(zorv::NonZeroU8::new_(200).unwrap()), "200");
  EXPECT_EQ(std::string(std::string_view(zorv::format("{:#x}", zorv::NonZeroU64::new_(255).unwrap()))), "0xff");
  // The order follows the signed value; comparing raw bytes would put -1, which is 0xff, above 1.
  EXPECT_LT(zorv::NonZeroI8::new_(-1).unwrap(), zorv::NonZeroI8::new_(1).unwrap());

  // Leading zeros do not make the value zero; the test is on the parsed number, not on its digits.
  EXPECT_EQ(zorv::parse<zorv::NonZeroU8>("00001").unwrap().get(), 1);
  EXPECT_EQ(zorv::parse<zorv::NonZeroI128>("-170141183460469231731687303715884105728").unwrap().get(),
            zorv::num::MIN_VALUE<i128>);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU32>("0")), ZERO);
  // For a signed type "-0" is a valid number, so it fails as zero and not as an invalid digit.
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroI64>("-0")), ZERO);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroUsize>("000")), ZERO);
  // Errors of the underlying type pass through.
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU8>("")), EMPTY);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroU8>("-1")), DIGIT);
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroI8>("-129")), NEG);
  // Twenty nines exceed the 64-bit signed maximum of about 9.2 * 10^18.
  EXPECT_EQ(kind_of(zorv::parse<zorv::NonZeroIsize>("99999999999999999999")), POS);
}
