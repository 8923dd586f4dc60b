// The string escapes: debug, default and Unicode forms of whole texts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/core/slice/memchr.hpp"
#include "zorv/core/str/escape.hpp"

namespace {

using namespace zorv;
using text_test::debug;
using text_test::display;

TEST(StrEscape, StringEscapes) {
  // Only the first character escapes a combining mark: later ones combine.
  EXPECT_EQ(display(str::escape_debug("\u0301a\u0301\n")), "\\u{301}a\u0301\\n");
  EXPECT_EQ(display(str::escape_debug("")), "");
  EXPECT_EQ(display(str::escape_default("a\xC3\xA9\t'")), "a\\u{e9}\\t\\'");
  EXPECT_EQ(display(str::escape_unicode("a\xC3\xA9")), "\\u{61}\\u{e9}");
  std::string via_iter;
  for (char32_t c : str::escape_default("\"x")) via_iter.push_back(char(c));
  EXPECT_EQ(via_iter, "\\\"x");
  // Longer than the internal batch buffer.
  std::string many(100, '\n'), want;
  for (int i = 0; i < 100; ++i) want += "\\n";
  EXPECT_EQ(display(str::escape_default(std::string_view(many))), want);
}

// Debug of a text copies runs of plain ASCII found by a vector scan at the vector
// level of the byte searches; at every level it must write what escaping each
// character alone writes. One special character (or none) sits at every position of
// texts that cross each scan step, which end in a quote to check that the scan resumes.
TEST(StrEscape, DebugAtEveryVectorLevelEscapesLikeEachCharacterAlone) {
  using zorv::slice::memchr::internal::set_vector_level;
  using zorv::slice::memchr::internal::VectorLevel;
  auto one_by_one = [](std::string_view text) {
    std::string want = "\"";
    for (char32_t c : str::chars(Str(text))) {
      char buf[char_::MAX_ESCAPE_LEN];
      want.append(buf, char_::escape_debug_ext(c, true).encode_remaining(buf));
    }
    return want + "\"";
  };
  // The ends of printable ASCII, the three escaped ones and bytes that share their low
  // four bits, other escapes, and multi-byte characters printable or not.
  const std::string_view specials[] = {
      "",   "\"", "'",  "\\", "\x1f", " ", "~", "\x7f", std::string_view("\0", 1),
      "\x12", "2", "7",  "L",   "l",    "\t", "\n", "!", "#", "&", "(", "[", "]",
      "\xC3\xA9", "\xCC\x81", "\xC2\xA0", "\xE2\x80\xA8", "\xF0\x9F\x98\x80"};
  const VectorLevel levels[] = {VectorLevel::Sse2, VectorLevel::Avx2, VectorLevel::Avx512};
  const bool runs[] = {true, bool(__builtin_cpu_supports("avx2")),
                       __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl")};
  std::vector<usize> lengths;
  for (usize n = 0; n <= 70; ++n) lengths.push_back(n);
  for (usize n : {127, 128, 129, 255, 256, 257, 300, 520}) lengths.push_back(n);
  for (usize l = 0; l < std::size(levels); ++l) {
    if (!runs[l]) continue;
    VectorLevel old = set_vector_level(levels[l]);
    for (usize len : lengths) {
      for (usize pos = 0; pos <= len; ++pos) {
        for (std::string_view special : specials) {
          std::string text;
          for (usize i = 0; i < len; ++i) text += i + 1 == len ? '"' : char('a' + i % 26);
          text.insert(pos, special);
          ASSERT_EQ(debug(Str(std::string_view(text))), one_by_one(text)) << "level " << l << " len " << len << " at " << pos;
        }
      }
    }
    set_vector_level(old);
  }
}

}  // namespace
