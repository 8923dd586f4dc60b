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

}  // namespace zorv_str_case_capacity
