// UTF-8 validation: the documented error positions, and the mutable and unchecked
// views.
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

// Checks UTF-8 validation against outcomes written out by hand, then through the mutable and
// unchecked entry points. A table row must be accepted exactly when its valid_up_to is absent;
// otherwise both parts of the error are compared. The second test edits a validated buffer in
// place and then reads the same buffer through the unchecked view, so its steps depend on their
// order.
TEST(Utf8Validation, DocumentedErrorPositions) {
  struct Case {
    Bytes bytes;
    std::optional<size_t> valid_up_to;  // none: valid
    // In a failing row, absent means the input ended too soon: E2 82 has none, E2 82 41 has 2.
    std::optional<size_t> error_len;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, std::nullopt, std::nullopt},
      {{0xC0, 0x80}, 0, 1},                       // overlong NUL
      {{0xC1, 0xBF}, 0, 1},                       // overlong
      {{0xE0, 0x80, 0x80}, 0, 1},                 // overlong three-byte form
      {{0xED, 0xA0, 0x80}, 0, 1},                 // a surrogate
      {{0xED, 0x9F, 0xBF}, std::nullopt, std::nullopt},  // U+D7FF
      {{0xF0, 0x8F, 0xBF, 0xBF}, 0, 1},           // overlong four-byte form
      {{0xF4, 0x90, 0x80, 0x80}, 0, 1},           // above U+10FFFF
      {{0xF4, 0x8F, 0xBF, 0xBF}, std::nullopt, std::nullopt},  // U+10FFFF
      {{0xF5}, 0, 1},
      {{0xFF}, 0, 1},
      {{0x80}, 0, 1},                             // a lone continuation byte
      {{'a', 'b', 0xE2, 0x82}, 2, std::nullopt},  // truncated euro sign
      {{0xE2, 0x82, 0x41}, 0, 2},
      {{0xF0, 0x9F, 0x98, 0x41}, 0, 3},
      {{0xF0, 0x9F, 0x98}, 0, std::nullopt},
      {{0xF0}, 0, std::nullopt},
      {{'x', 0xC3}, 1, std::nullopt},
      {{'x', 0xC3, 'y'}, 1, 1},
  };
  for (const Case& c : cases) {
    auto r = str::from_utf8(view(c.bytes));
    SCOPED_TRACE(debug(str::lossy::Utf8Lossy::from_bytes(view(c.bytes))));
    // Fatal, since valid_up_to is dereferenced below whenever the library reports an error.
    ASSERT_EQ(r.is_ok(), !c.valid_up_to.has_value());
    if (r.is_err()) {
      EXPECT_EQ(r.error().valid_up_to(), *c.valid_up_to);
      EXPECT_EQ(r.error().error_len().is_some(), c.error_len.has_value());
      if (c.error_len) EXPECT_EQ(*r.error().error_len(), *c.error_len);
    }
  }
}

TEST(Utf8Validation, MutableViewAndUncheckedView) {
  Bytes b = {'h', 0xC3, 0xA9, 'y'};
  auto m = str::from_utf8_mut(Slice<u8>(b.data(), b.size()));
  ASSERT_TRUE(m.is_ok());
  // Only ASCII letters change; C3 A9 stays as it is, so the text remains valid UTF-8.
  m.value().make_ascii_uppercase();
  EXPECT_EQ(std::string_view(m.value().as_str()), "H\xC3\xA9Y");
  Bytes bad = {'a', 0xFF};
  EXPECT_EQ(str::from_utf8_mut(Slice<u8>(bad.data(), bad.size())).error(), str::Utf8Error(1, Some(u8(1))));
  // b now holds the uppercase text, which shows that the edit went to the caller's bytes.
  EXPECT_EQ(std::string_view(str::from_utf8_unchecked(view(b))), "H\xC3\xA9Y");
}

}  // namespace
