// The texts of the UTF-8 error.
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

// Checks that input ending inside a character and input with a wrong byte give different Display
// and Debug texts and unequal errors.
TEST(Utf8Validation, ErrorTexts) {
  // E2 opens a three-byte character. Here the input ends after E2 82, so there is no error length;
  // in the next one 0x41 cannot continue it, so the error covers 2 bytes.
  Bytes truncated = {'a', 'b', 0xE2, 0x82};
  Bytes bad = {0xE2, 0x82, 0x41};
  str::Utf8Error e1 = str::from_utf8(view(truncated)).error();
  str::Utf8Error e2 = str::from_utf8(view(bad)).error();
  EXPECT_EQ(display(e1), "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(display(e2), "invalid utf-8 sequence of 2 bytes from index 0");
  EXPECT_EQ(debug(e1), "Utf8Error { valid_up_to: 2, error_len: None }");
  EXPECT_EQ(debug(e2), "Utf8Error { valid_up_to: 0, error_len: Some(2) }");
  EXPECT_EQ(std::string_view(e1.description()), "invalid utf-8: corrupt contents");
  EXPECT_EQ(e2, str::Utf8Error(0, Some(u8(2))));
  EXPECT_FALSE(e1 == e2);
}

}  // namespace
