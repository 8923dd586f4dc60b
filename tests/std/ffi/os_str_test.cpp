#include "zorv/std/ffi/os_str.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zorv/alloc/fmt.hpp"

using zorv::ffi::OsStr;
using zorv::ffi::OsString;

namespace {
OsString bytes(std::string_view b) {
  return OsString::from_vec(zorv::String::from(zorv::Str(b.data(), b.size())).into_bytes());
}
std::string debug(const OsString& s) { return std::string(zorv::format("{:?}", s).as_str()); }
}  // namespace

TEST(OsStr, DebugShowsTextEscapedAndInvalidBytesInUpperHex) {
  struct Case {
    std::string_view in;
    const char* debug;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\xff\n", "\"a\\xFF\\n\""},
      {"\xff" "f", "\"\\xFFf\""},
      // Escapes of valid text: quotes, backslash, tab, a control character, NUL.
      {std::string_view("\"'\\\t\x01\0", 6), "\"\\\"\\'\\\\\\t\\u{1}\\u{0}\""},
      // Valid multi-byte characters stay as they are.
      {"h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80", "\"h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // A truncated sequence at the end is one broken part of two bytes.
      {"ab\xe2\x82", "\"ab\\xE2\\x82\""},
      // The failing byte is examined afresh: E2 82 then "A".
      {"\xe2\x82" "A", "\"\\xE2\\x82A\""},
      // Overlong, surrogate and above-U+10FFFF leads break at the first byte.
      {"\xc0\x80", "\"\\xC0\\x80\""},
      {"\xed\xa0\x80", "\"\\xED\\xA0\\x80\""},
      {"\xf4\x90\x80\x80", "\"\\xF4\\x90\\x80\\x80\""},
      {"\xf0\x9f\x98" "A", "\"\\xF0\\x9F\\x98A\""},
  };
  for (const Case& c : cases) EXPECT_EQ(debug(bytes(c.in)), c.debug) << "input of " << c.in.size() << " bytes";
}

TEST(OsStr, ToStrOnlyForValidUtf8) {
  EXPECT_EQ(bytes("h\xc3\xa9").to_str().unwrap(), zorv::Str("h\xc3\xa9"));
  EXPECT_TRUE(bytes("").to_str().is_some());
  for (std::string_view bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xf5\x80\x80\x80", "\xe0\x80\x80"})
    EXPECT_TRUE(bytes(bad).to_str().is_none()) << debug(bytes(bad));
}

TEST(OsStr, IntoStringGivesTheSameBytesBackOnFailure) {
  auto ok = bytes("text").into_string();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value(), "text");

  auto bad = bytes("a\xff" "b").into_string();
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(std::move(bad).unwrap_err().as_os_str(), OsStr(reinterpret_cast<const zorv::u8*>("a\xff" "b"), 3));
}

TEST(OsStr, ComparesWithTextByBytes) {
  OsString s = OsString::from("abc");
  EXPECT_TRUE(s == "abc");
  EXPECT_TRUE("abc" == s);
  EXPECT_FALSE(s == "ab");
  EXPECT_FALSE(s == "abd");
  EXPECT_TRUE(s.as_os_str() == zorv::Str("abc"));
  EXPECT_TRUE(s == s.clone());
  OsString t = s.clone();
  t.push(OsStr::from_str("\xff"));
  EXPECT_FALSE(s == t);
  EXPECT_EQ(t.len(), 4u);
}
