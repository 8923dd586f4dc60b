// The owned-string conversions from bytes and UTF-16.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/string.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Checks how an owned string is built from UTF-8 bytes and UTF-16 units. The strict conversions
// return a result whose error is examined as well as its text, while the lossy ones give text for
// the malformed inputs too, with U+FFFD standing where decoding failed. Buffer addresses taken
// before a call and compared afterwards tell a moved or borrowed buffer from a copied one.
Vec<u8> bytes_of(std::initializer_list<u8> b) { return Vec<u8>(b); }

TEST(StringFromUtf8, ValidInputKeepsTheBuffer) {
  Vec<u8> v = bytes_of({'h', 0xC3, 0xA9});
  // The address is read before the move, because v hands its buffer over; finding the same address
  // in the result shows the bytes were not copied.
  const u8* buffer = v.data();
  auto r = String::from_utf8(std::move(v));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), "h\xC3\xA9");
  EXPECT_EQ(reinterpret_cast<const u8*>(r.value().data()), buffer);
}

TEST(StringFromUtf8, InvalidInputGivesTheVectorBack) {
  Vec<u8> v = bytes_of({'a', 'b', 0xE2, 0x82});
  const u8* buffer = v.data();
  auto r = String::from_utf8(std::move(v));
  ASSERT_TRUE(r.is_err());
  FromUtf8Error e = std::move(r).unwrap_err();
  // E2 82 begins a three-byte sequence that the input cuts short: two good bytes precede it, and
  // None means the end came too early, not that a wrong byte was met.
  EXPECT_EQ(e.utf8_error(), str::Utf8Error(2, None));
  EXPECT_EQ(display(e), "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(debug(e), "FromUtf8Error { bytes: [97, 98, 226, 130], error: Utf8Error { valid_up_to: 2, error_len: None } }");
  EXPECT_EQ(std::string_view(e.description()), "invalid utf-8");
  EXPECT_EQ(e.as_bytes().len(), 4u);
  // Consumes the error, so the checks that read e have to stand before it.
  Vec<u8> back = std::move(e).into_bytes();
  EXPECT_EQ(back.data(), buffer);
  EXPECT_EQ(back, bytes_of({'a', 'b', 0xE2, 0x82}));
}

using StringFromUtf8DeathTest = ::testing::Test;
TEST_F(StringFromUtf8DeathTest, UnwrapShowsTheError) {
  EXPECT_DEATH(String::from_utf8(bytes_of({0xFF})).unwrap(),
               text_test::panic_regex("called `Result::unwrap()` on an `Err` value: FromUtf8Error { bytes: [255], "
                                      "error: Utf8Error { valid_up_to: 0, error_len: Some(1) } }",
                                      "string_utf8_test"));
}

TEST(StringFromUtf8Lossy, BorrowsValidInputAndReplacesEachBadSequence) {
  const u8 valid[] = {'o', 'k', 0xC3, 0xA9};
  CowStr c = String::from_utf8_lossy(Slice<const u8>(valid));
  EXPECT_TRUE(c.is_borrowed());
  EXPECT_EQ(c.as_str().data(), reinterpret_cast<const char*>(valid));

  CowStr empty = String::from_utf8_lossy(Slice<const u8>());
  EXPECT_TRUE(empty.is_borrowed());
  EXPECT_EQ(empty, Str(""));

  struct {
    std::vector<u8> in;
    const char* out;
  } cases[] = {
      {{0x61, 0x80, 0x62}, "a\uFFFDb"},
      {{'x', 0xE2, 0x82}, "x\uFFFD"},
      {{0xF0, 0x9F, 0x98, 0x41}, "\uFFFDA"},
      {{0xFF, 0xFF}, "\uFFFD\uFFFD"},
      {{0xC3, 0xA9, 0xED, 0xA0, 0x80, 'z'}, "\xC3\xA9\uFFFD\uFFFD\uFFFDz"},
  };
  // F0 9F 98 before 'A' is one truncated sequence and gives one mark, but ED A0 80 gives three,
  // since A0 may not follow ED.
  for (const auto& t : cases) {
    CowStr o = String::from_utf8_lossy(Slice<const u8>(t.in.data(), t.in.size()));
    EXPECT_TRUE(o.is_owned());
    EXPECT_EQ(o, Str(t.out));
    EXPECT_EQ(display(o), t.out);
  }
  // The owned result is allocated once, at the input's length.
  const u8 fits[] = {0xF0, 0x9F, 0x98, 'A'};
  // The three bad bytes become one U+FFFD, itself three bytes long, so with 'A' the result needs
  // exactly 4.
  String owned = std::move(String::from_utf8_lossy(Slice<const u8>(fits))).into_owned();
  EXPECT_EQ(owned, "\uFFFDA");
  EXPECT_EQ(owned.capacity(), 4u);
  // Here the result outgrows the input: one bad byte turns into three, so 4 bytes become 6.
  const u8 bad[] = {'a', 'b', 'c', 0x80};
  EXPECT_EQ(debug(String::from_utf8_lossy(Slice<const u8>(bad))), "\"abc\uFFFD\"");
}

TEST(StringFromUtf16, ConvertsOrFailsAtALoneSurrogate) {
  const u16 good[] = {0x48, 0xE9, 0xD83D, 0xDE00};
  auto r = String::from_utf16(Slice<const u16>(good));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), "H\xC3\xA9\xF0\x9F\x98\x80");

  const u16 lone[] = {0xD800};
  const u16 late[] = {0x61, 0x62, 0xDC00, 0x63};
  for (Slice<const u16> bad : {Slice<const u16>(lone), Slice<const u16>(late)}) {
    auto e = String::from_utf16(bad);
    ASSERT_TRUE(e.is_err());
    EXPECT_EQ(display(e.error()), "invalid utf-16: lone surrogate found");
    EXPECT_EQ(debug(e.error()), "FromUtf16Error(())");
    EXPECT_EQ(std::string_view(e.error().description()), "invalid utf-16");
  }
  EXPECT_EQ(String::from_utf16(Slice<const u16>()).value(), "");
  EXPECT_EQ(String::from_utf16_lossy(Slice<const u16>(late)), "ab\uFFFDc");
  // Only the unpaired high surrogate is replaced; the unit after it is still decoded.
  const u16 high_then_a[] = {0xD83D, 0x41};
  EXPECT_EQ(String::from_utf16_lossy(Slice<const u16>(high_then_a)), "\uFFFDA");
}

}  // namespace
