// Character case mappings as iterators and Display, and the character predicates.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/char/methods.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Checks case mappings, which are iterators because one character may become up to three, and
// samples the predicates with characters inside and outside ASCII. The mapping iterators can be
// read from both ends, and Display prints what remains.
TEST(CharCase, IteratorsAndDisplay) {
  EXPECT_EQ(display(char_::to_lowercase(U'\u0130')), "i\u0307");
  // The length counts characters, not bytes: U+0130 becomes 'i' and U+0307, which is 2 although
  // they take three bytes in UTF-8.
  EXPECT_EQ(char_::to_lowercase(U'\u0130').len(), 2u);
  EXPECT_EQ(display(char_::to_uppercase(U'\u00DF')), "SS");
  EXPECT_EQ(display(char_::to_uppercase(U'\u0390')), "\u0399\u0308\u0301");
  EXPECT_EQ(display(char_::to_uppercase(U'a')), "A");
  EXPECT_EQ(display(char_::to_lowercase(U'1')), "1");
  EXPECT_EQ(display(char_::to_lowercase(U'\u03A3')), "\u03C3");  // no context: medial sigma
  char_::ToUppercase up = char_::to_uppercase(U'\uFB03');  // ﬃ
  // The mapping is F, F, I: the back gives I, the front gives F, and one F remains.
  EXPECT_EQ(*up.next_back(), U'I');
  EXPECT_EQ(*up.next(), U'F');
  EXPECT_EQ(display(up), "F");
  std::u32string all;
  for (char32_t c : char_::to_uppercase(U'\uFB03')) all.push_back(c);
  EXPECT_EQ(all, U"FFI");
}

TEST(CharPredicates, AsciiAndBeyond) {
  EXPECT_TRUE(char_::is_alphabetic(U'q'));
  EXPECT_TRUE(char_::is_alphabetic(U'\u00E9'));
  EXPECT_FALSE(char_::is_alphabetic(U'1'));
  EXPECT_TRUE(char_::is_numeric(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(char_::is_numeric(U'\u00BD'));  // ½, No
  EXPECT_TRUE(char_::is_alphanumeric(U'7'));
  EXPECT_TRUE(char_::is_whitespace(U'\u3000'));
  // The zero-width space lacks the Unicode White_Space property despite its name.
  EXPECT_FALSE(char_::is_whitespace(U'\u200B'));
  EXPECT_TRUE(char_::is_control(U'\u0085'));
  EXPECT_FALSE(char_::is_control(U'\u00A0'));
  EXPECT_TRUE(char_::is_uppercase(U'\u0391'));
  EXPECT_TRUE(char_::is_lowercase(U'\u03C3'));
}

}  // namespace
