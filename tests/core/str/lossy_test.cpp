// Lossy decoding: the documented chunks and decodings, and Display and Debug.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/lossy.hpp"

namespace {

using namespace zorv;
using text_test::Bytes;
using text_test::debug;
using text_test::display;
using text_test::view;

// Decodes broken bytes to text with U+FFFD in their place, then reads the same kind of input chunk
// by chunk.
TEST(Utf8Lossy, DocumentedChunksAndDecodings) {
  // A cut-off but so far valid sequence gives one U+FFFD: F0 9F 98 before 0x41 is one. C0 can
  // never start a character and ED cannot be followed by A0, so there each byte gets its own.
  struct Case {
    Bytes bytes;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{0x61, 0x80, 0x62}, "a\uFFFDb"},
      {{'x', 0xE2, 0x82}, "x\uFFFD"},
      {{0xF0, 0x9F, 0x98, 0x41}, "\uFFFDA"},
      {{0xFF, 0xFF}, "\uFFFD\uFFFD"},
      {{0xE2, 0x82, 0x41}, "\uFFFDA"},
      {{0xC0, 0x80}, "\uFFFD\uFFFD"},
      {{0xED, 0xA0, 0x80}, "\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    auto lossy = str::lossy::Utf8Lossy::from_bytes(view(c.bytes));
    EXPECT_EQ(display(lossy), c.text);
  }
  Bytes b = {0xE2, 0x82, 0x41};
  auto it = str::lossy::Utf8Lossy::from_bytes(view(b)).chunks();
  // A chunk is valid text followed by the broken bytes after it; this input starts broken, so its
  // first valid part is empty.
  EXPECT_EQ(debug(*it.next()), "Utf8LossyChunk { valid: \"\", broken: [226, 130] }");
  EXPECT_EQ(debug(*it.next()), "Utf8LossyChunk { valid: \"A\", broken: [] }");
  EXPECT_TRUE(it.next().is_none());
}

TEST(Utf8Lossy, DisplayPadsOnlyValidInputAndDebugEscapes) {
  Bytes valid = {'a', 'b'};
  Bytes invalid = {'a', 0x80};
  Bytes empty;
  auto v = str::lossy::Utf8Lossy::from_bytes(view(valid));
  auto inv = str::lossy::Utf8Lossy::from_bytes(view(invalid));
  auto e = str::lossy::Utf8Lossy::from_bytes(view(empty));
  EXPECT_EQ(std::string_view(zorv::format("[{:>4}]", v)), "[  ab]");
  EXPECT_EQ(std::string_view(zorv::format("[{:.1}]", v)), "[a]");
  // One broken byte is enough for the width to be ignored, while the empty input below counts as
  // valid and is padded.
  EXPECT_EQ(std::string_view(zorv::format("[{:>4}]", inv)), "[a\uFFFD]");
  EXPECT_EQ(std::string_view(zorv::format("[{:>3}]", e)), "[   ]");

  // CC 81 is valid U+0301, escaped as a code point; E2 82 and FF are broken and shown as bytes.
  Bytes mixed = {'"', 'a', '\n', 0xCC, 0x81, 0xE2, 0x82, 'z', 0xFF};
  EXPECT_EQ(debug(str::lossy::Utf8Lossy::from_bytes(view(mixed))), R"("\"a\n\u{301}\xe2\x82z\xff")");
}

}  // namespace
