// Replacing matches into a new String (zorv/alloc/str_replace.hpp).
#include "zorv/alloc/str_replace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorv::Str;
using zorv::String;
namespace str = zorv::str;

// Checks replacement of matches by a character, a set of characters, a predicate or a text, with
// and without a limit on the count. Each result is a new String, which the s helper copies by
// pointer and length into a std::string for comparison. The second test makes the output longer
// than its input.
std::string s(const String& v) { return std::string(v.data(), v.len()); }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

TEST(StrReplace, EveryKindOfPattern) {
  const char32_t dashes[] = {U'-', U'\u2013'};  // hyphen, en dash
  struct Case {
    String got;
    const char* want;
  };
  // Matches are taken from the left without overlapping, so "aaa" gives one "aa" and a leftover
  // "a". An empty pattern matches at each character boundary, both ends included, and never inside
  // the two bytes of \xC3\xA9. A limit of 2 on "ab" uses up the boundaries before a and b, leaving
  // none for the end.
  const Case cases[] = {
      {str::replace("a-b-c", U'-', "+"), "a+b+c"},
      {str::replace("a-b\xE2\x80\x93" "c", dashes, ""), "abc"},
      {str::replace("a1b22", is_digit, "#"), "a#b##"},
      {str::replace("aaaa", "aa", "b"), "bb"},
      {str::replace("aaa", "aa", "b"), "ba"},
      {str::replace("a\xC3\xA9", "", "-"), "-a-\xC3\xA9-"},
      {str::replace("", "", "x"), "x"},
      {str::replace("", "a", "x"), ""},
      {str::replace("abc", "z", "x"), "abc"},
      {str::replace("abc", "abc", ""), ""},
      {str::replace("x\xC3\xA9x", U'\u00E9', "\xF0\x9F\x98\x80"), "x\xF0\x9F\x98\x80x"},
      {str::replacen("aaaa", "a", "b", 2), "bbaa"},
      {str::replacen("aaaa", 'a', "b", 0), "aaaa"},
      {str::replacen("a,b,c", ',', ";", 9), "a;b;c"},
      {str::replacen("ab", "", "-", 2), "-a-b"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(s(cases[i].got), cases[i].want) << "case " << i;
}

// The result grows past the text's length when the replacement is longer, and the
// text itself is left alone.
TEST(StrReplace, GrowsAndLeavesTheTextAlone) {
  std::string text(1000, 'a');
  String out = str::replace(Str(std::string_view(text)), U'a', "bcd");
  EXPECT_EQ(out.len(), 3000u);
  EXPECT_EQ(s(out), [] {
    std::string w;
    for (int i = 0; i < 1000; ++i) w += "bcd";
    return w;
  }());
  EXPECT_EQ(text, std::string(1000, 'a'));
}

}  // namespace
