// The everyday operators of `String`: appending with += and +, which buffer each
// form uses, appending a string to itself, and the bridges to std::string.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "zorv/alloc/string.hpp"
#include "zorv/core/num/from_str.hpp"

namespace {

using namespace zorv;

std::string s(const String& v) { return std::string(std::string_view(v)); }

TEST(StringAppend, PlusEqualsTakesTextAndEncodesCharacters) {
  struct {
    char32_t c;
    const char* utf8;
  } chars[] = {
      {U'a', "a"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {U'\0', ""},  // NUL is one byte, checked by length below
  };
  for (const auto& c : chars) {
    String v = String::from("<");
    String& r = (v += c.c);
    EXPECT_EQ(&r, &v);
    v += Str(">");
    const std::string want = std::string("<") + (c.c == 0 ? std::string(1, '\0') : std::string(c.utf8)) + ">";
    EXPECT_EQ(s(v), want) << std::hex << u32(c.c);
  }
  String v;
  v += 'x';  // an ASCII char is a character
  v += "yz";
  v += String::from("1");
  v += std::string("2");
  v += std::string_view("3");
  (v += U'4') += "5";
  EXPECT_EQ(s(v), "xyz12345");
}

TEST(StringAppend, PlusFromAnRvalueReusesItsBufferAndFromAnLvalueCopies) {
  String base = String::with_capacity(64);
  base += "abc";
  const char* buffer = base.data();
  String chained = std::move(base) + "def" + String::from("g") + std::string("h");
  EXPECT_EQ(s(chained), "abcdefgh");
  EXPECT_EQ(chained.data(), buffer);

  const String left = String::from("left");
  String joined = left + "+right";
  EXPECT_EQ(s(joined), "left+right");
  EXPECT_EQ(s(left), "left");
  EXPECT_NE(joined.data(), left.data());
  EXPECT_EQ(joined.capacity(), joined.len());  // one allocation of the exact size
  EXPECT_EQ(s(left + ""), "left");
  EXPECT_EQ(s(String() + ""), "");
}

// Appending a view of the string itself must read the bytes from where they are
// once the string has grown; the large case moves the block (an mmap'd chunk is
// remapped), so a stale view would read unmapped or freed memory.
TEST(StringAppend, ItselfOrAPartOfItselfWhileGrowing) {
  for (usize n : {usize(1), usize(7), usize(8), usize(100), usize(1) << 20}) {
    String v;
    for (usize i = 0; i < n; ++i) v.push(char32_t(U'a' + i % 26));
    v.shrink_to_fit();
    const std::string before = s(v);
    v += v;
    EXPECT_EQ(s(v), before + before) << n;
    v.shrink_to_fit();
    v.push_str(v.as_str().slice_unchecked(1, n - 1));
    EXPECT_EQ(s(v), before + before + before.substr(1, n - 1)) << n;
    String w = v.clone();
    w.shrink_to_fit();
    String x = std::move(w) + v;  // another string's view is left alone
    EXPECT_EQ(s(x), s(v) + s(v));
  }
}

TEST(StringInterop, FromComparesAndConvertsBackToStandardStrings) {
  const std::string text = "na\xC3\xAFve";
  String v = String::from(text);
  EXPECT_EQ(v.len(), text.size());
  EXPECT_NE(v.data(), text.data());
  EXPECT_TRUE(v == text);
  EXPECT_TRUE(text == v);
  EXPECT_TRUE(v == std::string_view(text));
  EXPECT_TRUE(std::string_view(text) == v);
  EXPECT_TRUE(v != std::string("naive"));
  EXPECT_FALSE(std::string("na\xC3\xAFv") == v);

  std::string_view view = v;
  EXPECT_EQ(view.data(), v.data());
  EXPECT_EQ(std::string(v.as_str()), text);

  auto n = parse<u64>(std::string("18446744073709551615"));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), ~u64(0));
  EXPECT_TRUE(parse<u64>(std::string("18446744073709551616")).is_err());
  EXPECT_EQ(parse<int>(String::from("12")).value(), 12);
}

}  // namespace
