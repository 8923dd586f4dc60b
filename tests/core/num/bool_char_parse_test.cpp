// Parsing bool and char.
#include <gtest/gtest.h>

#include "zorv/core/num/from_str.hpp"

TEST(SimpleParse, BoolAndChar) {
  EXPECT_TRUE(zorv::parse<bool>("true").unwrap());
  EXPECT_FALSE(zorv::parse<bool>("false").unwrap());
  // Only the exact lower-case words count: no trimming, no other case, no numbers, no prefixes or
  // longer words.
  for (const char* s : {"", "True", "FALSE", " true", "true ", "1", "0", "yes", "tru", "falsee"})
    EXPECT_TRUE(zorv::parse<bool>(s).is_err()) << s;

  EXPECT_EQ(zorv::parse<char32_t>("x").unwrap(), U'x');
  EXPECT_EQ(zorv::parse<char32_t>("\xc3\xa9").unwrap(), U'\u00e9');
  EXPECT_EQ(zorv::parse<char32_t>("\xf0\x9f\x98\x80").unwrap(), U'\U0001F600');
  using zorv::char_::CharErrorKind;
  EXPECT_EQ(zorv::parse<char32_t>("").error().kind(), CharErrorKind::EmptyString);
  EXPECT_EQ(zorv::parse<char32_t>("ab").error().kind(), CharErrorKind::TooManyChars);
  // The literal is split because a hex escape takes in every hex digit after it, and "e" is one.
  // Characters are counted as code points, not bytes, so two bytes pass above but this fails.
  EXPECT_EQ(zorv::parse<char32_t>("\xc3\xa9" "e").error().kind(), CharErrorKind::TooManyChars);
  EXPECT_EQ(zorv::parse<char32_t>("e\xcc\x81").error().kind(), CharErrorKind::TooManyChars);  // e + combining accent
}
