// `Str` with the C++ standard library's strings: which types convert, comparisons in
// both orders, and the view borrowing the source's bytes.
#include <gtest/gtest.h>

#include <array>
#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "zorv/core/num/from_str.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace {

using zorv::Str;

// Contiguous runs of `char` convert; other element types and plain characters do not.
static_assert(std::is_convertible_v<std::string, Str>);
static_assert(std::is_convertible_v<const std::string&, Str>);
static_assert(std::is_convertible_v<std::string_view, Str>);
static_assert(std::is_convertible_v<std::vector<char>, Str>);
static_assert(std::is_convertible_v<const char*, Str>);
static_assert(!std::is_convertible_v<std::u8string, Str>);
static_assert(!std::is_convertible_v<std::u32string, Str>);
static_assert(!std::is_convertible_v<std::vector<unsigned char>, Str>);
static_assert(!std::is_convertible_v<char, Str>);
static_assert(std::is_convertible_v<Str, std::string_view>);
// This holds for an explicit conversion too, so it does not promise that a Str turns into a
// std::string implicitly.
static_assert(std::is_constructible_v<std::string, Str>);

// Usable in constant expressions, like the other constructors.
static_assert(Str(std::string_view("abc")).len() == 3);
// The comparison must also work at compile time, not just the constructor.
static_assert(Str("abc") == std::string_view("abc"));

TEST(StrInterop, ViewsTheSourcesBytes) {
  // The explicit length is needed: built from the pointer alone, the string would stop at the NUL
  // and hold one byte.
  const std::string s("a\0\xC3\xA9", 4);  // an embedded NUL is part of the text
  const std::vector<char> v = {'x', 'y'};
  // Both views borrow, so s and v must outlive them and keep their buffers. The equal data
  // pointers below show that nothing was copied.
  const Str a = s, b = v;
  EXPECT_EQ(a.data(), s.data());
  EXPECT_EQ(a.len(), 4u);
  EXPECT_EQ(b.data(), v.data());
  EXPECT_EQ(b.len(), 2u);
  EXPECT_EQ(std::string(a), s);
  EXPECT_EQ(std::string_view(b), "xy");
}

TEST(StrInterop, ComparesWithStandardStringsInBothOrders) {
  // The order is bytewise: the first differing byte decides, and a prefix sorts before the longer
  // text. The é row needs unsigned bytes, since 0xC3 is above 'z' (0x7A) but would be negative as
  // a signed char.
  struct {
    const char* a;
    const char* b;
    std::strong_ordering order;
  } cases[] = {
      {"", "", std::strong_ordering::equal},          {"abc", "abc", std::strong_ordering::equal},
      {"abc", "abd", std::strong_ordering::less},     {"ab", "abc", std::strong_ordering::less},
      {"b", "abc", std::strong_ordering::greater},    {"\xC3\xA9", "z", std::strong_ordering::greater},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const Str a = c.a;
    const std::string bs = c.b;
    const std::string_view bv = c.b;
    const bool eq = c.order == std::strong_ordering::equal;
    EXPECT_EQ(a == bs, eq);
    EXPECT_EQ(bs == a, eq);
    EXPECT_EQ(a != bv, !eq);
    EXPECT_EQ(bv == a, eq);
    EXPECT_EQ(a <=> bs, c.order);
    EXPECT_EQ(a <=> bv, c.order);
    EXPECT_EQ((a < bv), c.order < 0);
    // The operands are swapped, so bs > a must give the same answer as a < bs.
    EXPECT_EQ((bs > a), c.order < 0);
  }
}

TEST(StrInterop, StandardStringsWhereAStrIsTaken) {
  const std::string number = "-42", bad = "4x", text = "key=value";
  auto n = zorv::parse<int>(number);
  // A failed parse has to end the test here, before value() is read.
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), -42);
  EXPECT_TRUE(zorv::parse<int>(bad).is_err());
  // 255 is the largest value a u8 can hold, so this also checks the upper limit.
  EXPECT_TRUE(zorv::parse<zorv::u8>(std::string_view("255")).is_ok());

  // The two halves are views into text, which has to stay alive while kv is used.
  auto kv = zorv::str::split_once(text, '=');
  ASSERT_TRUE(kv.is_some());
  EXPECT_EQ(kv->first, std::string("key"));
  EXPECT_EQ(kv->second, std::string_view("value"));
  // The temporary string dies at the end of the full expression, so the trimmed view is copied
  // into a std::string within it.
  EXPECT_EQ(std::string(zorv::str::trim(std::string("  x  "))), "x");
}

}  // namespace
