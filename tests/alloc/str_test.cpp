// Case conversion of whole texts, with the final-sigma rule.
#include <gtest/gtest.h>

#include "zorv/alloc/str.hpp"

namespace {

using namespace zorv;

TEST(StrCase, ToLowercaseWithFinalSigma) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Hello, World", "hello, world"},
      {"ΣΑΣ", "σας"},              // final at the end of the word
      {"Σ", "σ"},                  // alone: nothing cased before it
      {"ΑΣ.", "ας."},              // the full stop is case-ignorable and skipped
      {"ΑΣΑ", "ασα"},              // medial
      {"ΑΣ'Α", "ασ'α"},            // a cased letter after the apostrophe: not final
      {"Α'Σ", "α'ς"},              // case-ignorable characters skipped backwards too
      {"ΑΣ Β", "ας β"},
      {"1Σ", "1σ"},                // a digit is not cased
      {"ΌΣΟΣ ΣΟΦΌΣ", "όσος σοφός"},
      {"\u0130stanbul", "i\u0307stanbul"},
      {"ÀÉÎ", "àéî"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string_view(str::to_lowercase(c.in)), c.out) << c.in;
}

TEST(StrCase, ToUppercase) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"straße", "STRASSE"},
      {"\uFB00", "FF"},
      {"\u0390", "\u0399\u0308\u0301"},
      {"σας", "ΣΑΣ"},
      {"hello 123", "HELLO 123"},
      {"ǆ", "Ǆ"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string_view(str::to_uppercase(c.in)), c.out) << c.in;
}

TEST(StrCase, LongInputCrossesTheBatchBuffer) {
  std::string in, want;
  for (int i = 0; i < 500; ++i) {
    in += "Aß";
    want += "ASS";
  }
  String up = str::to_uppercase(std::string_view(in));
  EXPECT_EQ(std::string_view(up), want);
  String low = str::to_lowercase(std::string_view(want));
  EXPECT_EQ(low.len(), want.size());
}

}  // namespace

namespace zorv_str_case_capacity {
using namespace zorv;

// The result starts with the input's length as capacity and grows as pushing each
// mapped character would (doubling, first capacity 8): a mapping that fits the
// room left does not grow it.
TEST(StrCase, CapacityStartsAtTheInputLengthAndGrowsByPushing) {
  struct {
    bool lower;
    const char* in;
    usize capacity;
  } cases[] = {
      {true, "\u00c9", 2},             // É → é: two bytes for two
      {true, "\u03a3", 2},             // Σ → σ
      {true, "ABC", 3},
      {true, "", 0},
      {true, "\u0130", 8},             // İ (2 bytes) → i + U+0307 (3 bytes): grows to 8
      {false, "\u00df", 2},            // ß → SS
      {false, "stra\u00dfe", 7},       // ß → SS keeps the length
      {false, "\u0390", 8},            // ΐ → three 2-byte characters
      {false, "\u0250", 8},            // ɐ (2 bytes) → Ɐ U+2C6F (3 bytes): first growth
      {false, "\u0250\u0250\u0250\u0250\u0250\u0250", 24},  // 12 → 18 bytes: doubled once
  };
  for (const auto& c : cases) {
    String s = c.lower ? str::to_lowercase(c.in) : str::to_uppercase(c.in);
    EXPECT_EQ(s.capacity(), c.capacity) << c.in;
  }
}
}  // namespace zorv_str_case_capacity
