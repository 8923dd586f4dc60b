// Escapes of characters, strings and bytes, and the debug forms built on them.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/char/ascii.hpp"
#include "zorv/core/char/escape.hpp"
#include "zorv/core/char/methods.hpp"
#include "zorv/core/str/escape.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// The characters an iterator yields, as UTF-8, checking len() along the way.
template <class It>
std::string collect(It it) {
  std::string out;
  while (true) {
    usize before = it.len();
    Option<char32_t> c = it.next();
    if (c.is_none()) {
      EXPECT_EQ(before, 0u);
      break;
    }
    EXPECT_EQ(it.len(), before - 1);
    char buf[4];
    out.append(buf, str::encode_utf8(*c, buf));
  }
  return out;
}

TEST(CharEscape, UnicodeEscapes) {
  struct {
    char32_t c;
    const char* want;
  } cases[] = {{U'\0', "\\u{0}"}, {U'\x01', "\\u{1}"}, {U'a', "\\u{61}"}, {U'é', "\\u{e9}"},
               {U'\u20AC', "\\u{20ac}"}, {U'\U0001F600', "\\u{1f600}"}, {U'\U0010FFFF', "\\u{10ffff}"}};
  for (const auto& c : cases) {
    EXPECT_EQ(collect(char_::escape_unicode(c.c)), c.want);
    EXPECT_EQ(display(char_::escape_unicode(c.c)), c.want);
  }
  // Display prints what is left.
  char_::EscapeUnicode e = char_::escape_unicode(U'é');
  e.next();
  e.next();
  EXPECT_EQ(display(e), "{e9}");
}

TEST(CharEscape, DefaultAndDebugEscapes) {
  struct {
    char32_t c;
    const char* default_form;
    const char* debug_form;
  } cases[] = {
      {U'\t', "\\t", "\\t"},           {U'\r', "\\r", "\\r"},           {U'\n', "\\n", "\\n"},
      {U'\\', "\\\\", "\\\\"},         {U'\'', "\\'", "\\'"},           {U'"', "\\\"", "\\\""},
      {U' ', " ", " "},                {U'~', "~", "~"},                {U'a', "a", "a"},
      {U'\0', "\\u{0}", "\\u{0}"},     {U'\x7F', "\\u{7f}", "\\u{7f}"}, {U'\x1B', "\\u{1b}", "\\u{1b}"},
      {U'é', "\\u{e9}", "é"},          {U'\u00A0', "\\u{a0}", "\\u{a0}"}, {U'\u00AD', "\\u{ad}", "\\u{ad}"},
      {U'\u0301', "\\u{301}", "\\u{301}"},  // Grapheme_Extend, printable: escaped in the debug form
      {U'\u2028', "\\u{2028}", "\\u{2028}"}, {U'\U0001F600', "\\u{1f600}", "\U0001F600"},
      {U'\uFFFF', "\\u{ffff}", "\\u{ffff}"}, {U'\u4E00', "\\u{4e00}", "\u4E00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect(char_::escape_default(c.c)), c.default_form) << std::hex << u32(c.c);
    EXPECT_EQ(collect(char_::escape_debug(c.c)), c.debug_form) << std::hex << u32(c.c);
    EXPECT_EQ(display(char_::escape_debug(c.c)), c.debug_form) << std::hex << u32(c.c);
  }
  // Without the grapheme-extend rule a combining mark stands for itself.
  EXPECT_EQ(collect(char_::escape_debug_ext(U'\u0301', false)), "\u0301");
}

TEST(StrEscape, StringEscapes) {
  // Only the first character escapes a combining mark: later ones combine.
  EXPECT_EQ(display(str::escape_debug("\u0301a\u0301\n")), "\\u{301}a\u0301\\n");
  EXPECT_EQ(display(str::escape_debug("")), "");
  EXPECT_EQ(display(str::escape_default("a\xC3\xA9\t'")), "a\\u{e9}\\t\\'");
  EXPECT_EQ(display(str::escape_unicode("a\xC3\xA9")), "\\u{61}\\u{e9}");
  std::string via_iter;
  for (char32_t c : str::escape_default("\"x")) via_iter.push_back(char(c));
  EXPECT_EQ(via_iter, "\\\"x");
  // Longer than the internal batch buffer.
  std::string many(100, '\n'), want;
  for (int i = 0; i < 100; ++i) want += "\\n";
  EXPECT_EQ(display(str::escape_default(std::string_view(many))), want);
}

TEST(DebugForms, StringsAndCharacters) {
  EXPECT_EQ(debug(Str("a\"b'c\n\u0301")), "\"a\\\"b\\'c\\n\\u{301}\"");
  EXPECT_EQ(debug(Str("\u0301")), "\"\\u{301}\"");
  EXPECT_EQ(debug(Str("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")), "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"");
  EXPECT_EQ(debug(Str(std::string_view("nul\0x", 5))), "\"nul\\u{0}x\"");
  EXPECT_EQ(debug(Str("\u00A0\u200B\u2028")), "\"\\u{a0}\\u{200b}\\u{2028}\"");
  EXPECT_EQ(debug(U'\0'), "'\\u{0}'");
  EXPECT_EQ(debug(U'\u00A0'), "'\\u{a0}'");
  EXPECT_EQ(debug(U'\''), "'\\''");
  EXPECT_EQ(debug(U'"'), "'\\\"'");
  EXPECT_EQ(debug(U'\u0301'), "'\\u{301}'");
  EXPECT_EQ(debug(U'é'), "'é'");
  EXPECT_EQ(debug('\t'), "'\\t'");
}

TEST(AsciiEscape, EveryByte) {
  for (int b = 0; b < 256; ++b) {
    std::string want;
    switch (b) {
      case '\t': want = "\\t"; break;
      case '\r': want = "\\r"; break;
      case '\n': want = "\\n"; break;
      case '\\': want = "\\\\"; break;
      case '\'': want = "\\'"; break;
      case '"': want = "\\\""; break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          want = std::string(1, char(b));
        } else {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", b);
          want = buf;
        }
    }
    ascii::EscapeDefault e = ascii::escape_default(u8(b));
    EXPECT_EQ(display(e), want) << b;
    std::string via_next;
    while (auto c = e.next()) via_next.push_back(char(*c));
    EXPECT_EQ(via_next, want) << b;
  }
  ascii::EscapeDefault e = ascii::escape_default(0x9D);
  EXPECT_EQ(*e.next_back(), u8('d'));
  EXPECT_EQ(e.len(), 3u);
  EXPECT_EQ(display(e), "\\x9");
}

TEST(CharCase, IteratorsAndDisplay) {
  EXPECT_EQ(display(char_::to_lowercase(U'\u0130')), "i\u0307");
  EXPECT_EQ(char_::to_lowercase(U'\u0130').len(), 2u);
  EXPECT_EQ(display(char_::to_uppercase(U'\u00DF')), "SS");
  EXPECT_EQ(display(char_::to_uppercase(U'\u0390')), "\u0399\u0308\u0301");
  EXPECT_EQ(display(char_::to_uppercase(U'a')), "A");
  EXPECT_EQ(display(char_::to_lowercase(U'1')), "1");
  EXPECT_EQ(display(char_::to_lowercase(U'\u03A3')), "\u03C3");  // no context: medial sigma
  char_::ToUppercase up = char_::to_uppercase(U'\uFB03');  // ﬃ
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
  EXPECT_FALSE(char_::is_whitespace(U'\u200B'));
  EXPECT_TRUE(char_::is_control(U'\u0085'));
  EXPECT_FALSE(char_::is_control(U'\u00A0'));
  EXPECT_TRUE(char_::is_uppercase(U'\u0391'));
  EXPECT_TRUE(char_::is_lowercase(U'\u03C3'));
}

}  // namespace
