#include "zorv/std/ffi/os_str.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

using zorv_test::debug;
using zorv_test::str;

using zorv::ffi::OsStr;
using zorv::ffi::OsString;
using zorv::u8;
using zorv::usize;

namespace {
OsString bytes(std::string_view b) {
  return OsString::from_vec(zorv::String::from(zorv::Str(b.data(), b.size())).into_bytes());
}
std::string raw(OsStr s) { return std::string(reinterpret_cast<const char*>(s.as_bytes().data()), s.len()); }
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

TEST(OsStr, DisplayIsLossyAndPadsOnlyValidText) {
  struct Case {
    std::string_view in;
    const char* plain;
    const char* padded;  // "{:>6}"
  } cases[] = {
      {"", "", "      "},
      {"ab", "ab", "    ab"},
      {"\xff" "f", "\xef\xbf\xbd" "f", "\xef\xbf\xbd" "f"},
      // One U+FFFD per bad sequence: E2 82 is one, then C0 and 80 are one each.
      {"a\xe2\x82" "b\xc0\x80", "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd", "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    OsString s = bytes(c.in);
    EXPECT_EQ(str(zorv::format("{}", s)), c.plain);
    EXPECT_EQ(str(zorv::format("{:>6}", s.as_os_str().display())), c.padded);
    zorv::CowStr lossy = s.to_string_lossy();
    EXPECT_EQ(std::string(lossy.as_str()), c.plain);
    // Valid text is lent, not copied.
    EXPECT_EQ(lossy.is_borrowed(), s.to_str().is_some());
  }
}

TEST(OsStr, ToStrOnlyForValidUtf8) {
  EXPECT_EQ(bytes("h\xc3\xa9").to_str().unwrap(), zorv::Str("h\xc3\xa9"));
  EXPECT_TRUE(bytes("").to_str().is_some());
  for (std::string_view bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xf5\x80\x80\x80", "\xe0\x80\x80"})
    EXPECT_TRUE(bytes(bad).to_str().is_none()) << debug(bytes(bad));
}

TEST(OsStr, IntoStringKeepsTheBufferEitherWay) {
  OsString good = bytes("text");
  const u8* buf = good.as_bytes().data();
  auto ok = std::move(good).into_string();
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok.value(), "text");
  EXPECT_EQ(reinterpret_cast<const u8*>(ok.value().data()), buf);

  OsString bad = bytes("a\xff" "b");
  buf = bad.as_bytes().data();
  auto err = std::move(bad).into_string();
  ASSERT_TRUE(err.is_err());
  OsString back = std::move(err).unwrap_err();
  EXPECT_EQ(raw(back), "a\xff" "b");
  EXPECT_EQ(back.as_bytes().data(), buf);
}

TEST(OsStr, ConversionsFromTextAndStrings) {
  zorv::String s = zorv::String::from("moved");
  const char* buf = s.data();
  OsString taken = OsString::from(std::move(s));
  EXPECT_EQ(reinterpret_cast<const char*>(taken.as_bytes().data()), buf);
  EXPECT_EQ(taken, "moved");
  EXPECT_EQ(OsString::from_str("copied"), zorv::Str("copied"));
  EXPECT_EQ(OsStr::from_str("view").to_os_string(), "view");
}

TEST(OsStr, ComparesWithTextAndStringsInBothOrders) {
  OsString s = OsString::from("abc");
  zorv::String same = zorv::String::from("abc");
  zorv::String other = zorv::String::from("abd");
  EXPECT_TRUE(s == "abc");
  EXPECT_TRUE("abc" == s);
  EXPECT_TRUE(s == zorv::Str("abc") && zorv::Str("abc") == s);
  EXPECT_TRUE(s == same && same == s);
  EXPECT_TRUE(s.as_os_str() == same && same == s.as_os_str());
  EXPECT_FALSE(s == other || other == s);
  EXPECT_FALSE(s == "ab");
  EXPECT_FALSE(s == "abcd");
  EXPECT_TRUE(s == s.clone());
  OsString t = s.clone();
  t.push(OsStr::from_str("\xff"));
  EXPECT_FALSE(s == t);
  EXPECT_EQ(t.len(), 4u);
}

TEST(OsStr, CapacityManagement) {
  OsString s;
  EXPECT_EQ(s.capacity(), 0u);
  EXPECT_TRUE(s.is_empty());

  s = OsString::with_capacity(20);
  EXPECT_GE(s.capacity(), 20u);
  s.push("hello");
  s.push(OsStr::from_str(" world"));
  EXPECT_EQ(s, "hello world");
  usize cap = s.capacity();
  s.clear();
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(s.capacity(), cap);

  s.push("abc");
  s.reserve_exact(100);
  EXPECT_EQ(s.capacity(), 103u);
  s.reserve(10);  // already room
  EXPECT_EQ(s.capacity(), 103u);
  s.shrink_to_fit();
  EXPECT_EQ(s.capacity(), 3u);
  s.reserve(1);  // grows by the vector policy: at least double
  EXPECT_GE(s.capacity(), 6u);

  // Boxing trims the block to the length; going back does not copy.
  zorv::ffi::BoxOsStr boxed = std::move(s).into_boxed_os_str();
  EXPECT_EQ(boxed.as_os_str(), zorv::Str("abc"));
  const u8* buf = boxed.as_os_str().as_bytes().data();
  OsString back = std::move(boxed).into_os_string();
  EXPECT_EQ(back.capacity(), 3u);
  EXPECT_EQ(back.as_bytes().data(), buf);
  EXPECT_EQ(str(zorv::format("{:?} {}", back.as_os_str(), zorv::ffi::BoxOsStr())), "\"abc\" ");
}

// The word-at-a-time case changes must agree with changing each byte alone, for
// every length around the 32-byte steps and for every kind of byte: the letters'
// edges, their neighbours, and high bytes whose low seven bits are letters.
TEST(OsStr, AsciiCaseMappingMatchesPerByteReference) {
  const u8 interesting[] = {'@', 'A', 'M', 'Z', '[', '`', 'a', 'm', 'z', '{', 0, 0x7F,
                            0x80, 0xC1, 0xDA, 0xDB, 0xE1, 0xFA, 0xFB, 0xFF, ' ', '0'};
  std::mt19937 rng(7);
  auto lower = [](u8 b) { return b >= 'A' && b <= 'Z' ? u8(b + 32) : b; };
  auto upper = [](u8 b) { return b >= 'a' && b <= 'z' ? u8(b - 32) : b; };
  for (int len = 0; len <= 100; ++len) {
    for (int round = 0; round < 20; ++round) {
      std::string in(len, '\0');
      for (char& c : in)
        c = char(rng() % 3 ? interesting[rng() % sizeof interesting] : u8(rng()));
      std::string want_lo = in, want_up = in;
      for (char& c : want_lo) c = char(lower(u8(c)));
      for (char& c : want_up) c = char(upper(u8(c)));

      OsString s = bytes(in);
      EXPECT_EQ(raw(s.to_ascii_lowercase()), want_lo) << "len " << len;
      EXPECT_EQ(raw(s.as_os_str().to_ascii_uppercase()), want_up) << "len " << len;
      s.make_ascii_lowercase();
      EXPECT_EQ(raw(s), want_lo) << "len " << len;
      s = bytes(in);
      s.make_ascii_uppercase();
      EXPECT_EQ(raw(s), want_up) << "len " << len;

      bool ascii = true;
      for (char c : in) ascii = ascii && u8(c) < 0x80;
      EXPECT_EQ(bytes(in).is_ascii(), ascii) << "len " << len;
    }
  }
}

TEST(OsStr, IsAsciiSeesOneHighByteAnywhere) {
  for (int len = 1; len <= 100; ++len)
    for (int at = 0; at < len; ++at) {
      std::string in(len, 'x');
      in[at] = '\x80';
      EXPECT_FALSE(bytes(in).is_ascii()) << len << " " << at;
      in[at] = '\x7f';
      EXPECT_TRUE(bytes(in).is_ascii()) << len << " " << at;
    }
  EXPECT_TRUE(OsString().is_ascii());
}

TEST(OsStr, RoundTripsArbitraryBytes) {
  std::mt19937 rng(11);
  for (int len = 0; len <= 100; ++len) {
    std::string in(len, '\0');
    for (char& c : in) c = char(rng());
    OsString s = bytes(in);
    EXPECT_EQ(raw(s), in);
    EXPECT_EQ(raw(s.clone()), in);
    EXPECT_EQ(raw(s.as_os_str().to_os_string()), in);
    zorv::Vec<u8> v = std::move(s).into_vec();
    EXPECT_EQ(raw(OsString::from_vec(std::move(v))), in);
    // Text converts back only when valid, and then gives the same bytes.
    auto text = bytes(in).into_string();
    if (text.is_ok()) EXPECT_EQ(std::string(text.value().as_str()), in);
    else EXPECT_EQ(raw(text.error()), in);
  }
}

// Long runs of plain text go through the vectorised scan; every kind of byte that
// ends such a run, at every position and length around the 16-, 32- and 64-byte
// steps, must come out as the character escapes say.
TEST(OsStr, DebugOfLongTextMatchesPerCharacterEscapes) {
  struct Special {
    std::string_view bytes;
    const char* debug;
  } specials[] = {
      {"\"", "\\\""}, {"'", "\\'"}, {"\\", "\\\\"}, {"\t", "\\t"}, {"\n", "\\n"},
      {std::string_view("\0", 1), "\\u{0}"}, {"\x1f", "\\u{1f}"}, {"\x7f", "\\u{7f}"},
      {" ", " "}, {"~", "~"}, {"\xc3\xa9", "\xc3\xa9"}, {"\xcc\x81", "\\u{301}"}, {"\xff", "\\xFF"},
  };
  for (const Special& sp : specials)
    for (int len = 0; len <= 100; len += (len < 70 ? 1 : 7))
      for (int at = 0; at <= len; at += (len < 40 ? 1 : 5)) {
        std::string in(len, 'a'), want(len, 'a');
        in.insert(at, sp.bytes);
        want.insert(at, sp.debug);
        EXPECT_EQ(debug(bytes(in)), "\"" + want + "\"") << "len " << len << " at " << at;
      }
}
