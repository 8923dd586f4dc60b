// The texts (Display, description, Debug) of the number and character parsing
// errors and of the failed checked conversion.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/show.hpp"
#include "zorv/core/num/from_str.hpp"
#include "zorv/core/num/int_convert.hpp"

using zorv::u8;
using zorv::num::IntErrorKind;
using zorv_test::debug;
using zorv_test::display;

// Display, description and Debug of every error value.
TEST(ParseErrors, TextsAndDebugForms) {
  using zorv::num::ParseIntError;
  // One row per error kind. text serves for both Display and description, which agree for this
  // type.
  struct Case {
    IntErrorKind kind;
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {IntErrorKind::Empty, "cannot parse integer from empty string", "ParseIntError { kind: Empty }"},
      {IntErrorKind::InvalidDigit, "invalid digit found in string", "ParseIntError { kind: InvalidDigit }"},
      {IntErrorKind::PosOverflow, "number too large to fit in target type", "ParseIntError { kind: PosOverflow }"},
      {IntErrorKind::NegOverflow, "number too small to fit in target type", "ParseIntError { kind: NegOverflow }"},
      {IntErrorKind::Zero, "number would be zero for non-zero type", "ParseIntError { kind: Zero }"},
  };
  for (const Case& c : cases) {
    // Built directly from the kind, so the texts are tested without depending on which input makes
    // the parser report it.
    const ParseIntError e(c.kind);
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(display(e), c.text);
    EXPECT_EQ(e.description(), zorv::Str(c.text));
    EXPECT_EQ(debug(e), c.debug);
  }
  // The kind on its own prints as its bare name, without the struct around it.
  EXPECT_EQ(debug(IntErrorKind::PosOverflow), "PosOverflow");
  // Display has to honour fill, alignment and width. The text has 29 characters, so a width of 34
  // leaves 5 dashes: 2 go to the left and the odd one to the right, making 3.
  EXPECT_EQ(std::string(std::string_view(zorv::format("{:-^34}", ParseIntError(IntErrorKind::InvalidDigit)))),
            "--invalid digit found in string---");

  const zorv::num::TryFromIntError t;
  EXPECT_EQ(display(t), "out of range integral type conversion attempted");
  EXPECT_EQ(t.description(), zorv::Str("out of range integral type conversion attempted"));
  EXPECT_EQ(debug(t), "TryFromIntError(())");
  // The error inside a Result prints in its own Debug form, wrapped in Err.
  EXPECT_EQ(debug(zorv::num::try_from<u8>(-1)), "Err(TryFromIntError(()))");

  const zorv::str::ParseBoolError b;
  // Unlike the integer errors, this type has a description that differs from its Display text, so
  // the two must not be merged.
  EXPECT_EQ(display(b), "provided string was not `true` or `false`");
  EXPECT_EQ(b.description(), zorv::Str("failed to parse bool"));
  EXPECT_EQ(debug(b), "ParseBoolError { _priv: () }");

  using zorv::char_::CharErrorKind;
  using zorv::char_::ParseCharError;
  EXPECT_EQ(display(ParseCharError(CharErrorKind::EmptyString)), "cannot parse char from empty string");
  EXPECT_EQ(display(ParseCharError(CharErrorKind::TooManyChars)), "too many characters in string");
  // For the character errors description and Display give the same words again.
  EXPECT_EQ(ParseCharError(CharErrorKind::TooManyChars).description(), zorv::Str("too many characters in string"));
  EXPECT_EQ(debug(ParseCharError(CharErrorKind::EmptyString)), "ParseCharError { kind: EmptyString }");
  EXPECT_EQ(debug(ParseCharError(CharErrorKind::TooManyChars)), "ParseCharError { kind: TooManyChars }");
}
