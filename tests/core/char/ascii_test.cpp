// The escape of every byte as ASCII text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/char/ascii.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

// Builds the expected escape of each byte independently, then compares it with the escape
// iterator, both displayed whole and drained one character at a time. Displaying must come first,
// as draining leaves nothing to print.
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
  // The full form is the four characters \x9d; taking 'd' from the back leaves three, and display
  // prints just those.
  ascii::EscapeDefault e = ascii::escape_default(0x9D);
  EXPECT_EQ(*e.next_back(), u8('d'));
  EXPECT_EQ(e.len(), 3u);
  EXPECT_EQ(display(e), "\\x9");
}

}  // namespace
