// Pieces of formatted numbers (flt2dec::Part, flt2dec::Formatted) and the
// formatter operations that write and pad them as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "zorv/core/num/flt2dec/formatted.hpp"

namespace {

using namespace zorv;
using flt2dec::Formatted;
using flt2dec::Part;
using fmt::Formatter;
using zorv_test::CENTER;
using zorv_test::check_error_paths;
using zorv_test::LEFT;
using zorv_test::Options;
using zorv_test::RIGHT;
using zorv_test::run;
using zorv_test::TestSink;

// The text of `p` through `Part::write` into an exactly sized buffer.
std::string written(const Part& p) {
  std::vector<u8> buf(p.len());
  Option<usize> n = p.write(Slice<u8>(buf.data(), buf.size()));
  if (n.is_none()) return "<none>";
  return std::string(buf.begin(), buf.begin() + long(*n));
}

TEST(FltParts, PartLengthAndText) {
  const u8 digits[] = {'1', '2', '3'};
  struct Case {
    Part part;
    usize len;
    std::string text;
  };
  // The `Num` rows sit on both sides of each power of ten from 10 to 10000, where the digit count
  // changes: 99 takes two bytes, 100 takes three. Empty pieces, `Zero(0)` and `Copy("")`, must
  // give length 0 and no text.
  const Case cases[] = {
      {Part::Zero(0), 0, ""},
      {Part::Zero(5), 5, "00000"},
      {Part::Zero(130), 130, std::string(130, '0')},
      {Part::Num(0), 1, "0"},
      {Part::Num(9), 1, "9"},
      {Part::Num(10), 2, "10"},
      {Part::Num(99), 2, "99"},
      {Part::Num(100), 3, "100"},
      {Part::Num(999), 3, "999"},
      {Part::Num(1000), 4, "1000"},
      {Part::Num(9999), 4, "9999"},
      {Part::Num(10000), 5, "10000"},
      {Part::Num(65535), 5, "65535"},
      {Part::Copy(Slice<const u8>(digits)), 3, "123"},
      {Part::Copy("e-"), 2, "e-"},
      {Part::Copy(""), 0, ""},
  };
  for (const Case& c : cases) {
    // The length needs its own check: `written` cuts its result to the count `write` returns, so a
    // `len()` that is too large would still give the right text.
    EXPECT_EQ(c.part.len(), c.len) << c.text;
    EXPECT_EQ(written(c.part), c.text);
  }
}

TEST(FltParts, WriteReportsAShortBuffer) {
  u8 buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  // Each of these three buffers is one byte short: 5 digits into 4 bytes, 9 zeros into 8, 3
  // characters into 2.
  EXPECT_TRUE(Part::Num(12345).write(Slice<u8>(buf, 4)).is_none());
  EXPECT_TRUE(Part::Zero(9).write(Slice<u8>(buf, 8)).is_none());
  EXPECT_TRUE(Part::Copy("abc").write(Slice<u8>(buf, 2)).is_none());
  EXPECT_EQ(std::string(buf, buf + 8), "xxxxxxxx");  // a piece that does not fit writes nothing
  Option<usize> n = Part::Num(42).write(Slice<u8>(buf, 8));  // a longer buffer is fine
  ASSERT_TRUE(n.is_some());
  EXPECT_EQ(*n, 2u);
  EXPECT_EQ(std::string(buf, buf + 3), "42x");
}

TEST(FltParts, FormattedLengthAndWrite) {
  // The expected length is the sign plus the pieces: 1 + 1 + 1 + 2 + 1 + 1 + 3 = 10.
  const Part parts[] = {Part::Copy("1"), Part::Copy("."), Part::Zero(2), Part::Copy("5"), Part::Copy("e"),
                        Part::Num(300)};
  const Formatted f{"-", parts};
  EXPECT_EQ(f.len(), 10u);
  u8 buf[16];
  Option<usize> n = f.write(Slice<u8>(buf, sizeof buf));
  ASSERT_TRUE(n.is_some());
  EXPECT_EQ(std::string(buf, buf + *n), "-1.005e300");
  // One byte less than the total must already fail, while exactly 10 bytes is enough.
  EXPECT_TRUE(f.write(Slice<u8>(buf, 9)).is_none());
  EXPECT_TRUE(f.write(Slice<u8>(buf, 0)).is_none());
  EXPECT_EQ(*f.write(Slice<u8>(buf, 10)), 10u);
  const Formatted empty{"", {}};
  EXPECT_EQ(empty.len(), 0u);
  // Nothing to write is a success with count 0, even into a buffer of size zero, and not the none
  // of a short buffer.
  EXPECT_EQ(*empty.write(Slice<u8>(buf, 0)), 0u);
}

TEST(FltParts, WriteFormattedPartsWritesEveryPieceUnpadded) {
  // The zero runs of 64, 65 and 0 must join into 129 zeros without a gap.
  const Part parts[] = {Part::Copy("0."), Part::Zero(64), Part::Zero(65), Part::Zero(0), Part::Copy("5"),
                        Part::Num(7)};
  Options wide;  // padding options do not apply here
  // The text is 134 characters long, so a width of 500 would visibly lengthen the output if it
  // were applied.
  wide.width = Some(usize(500));
  wide.flags = fmt::FLAG_SIGN_AWARE_ZERO_PAD;
  auto op = [&](Formatter& f) { return f.write_formatted_parts(Formatted{"+", parts}); };
  EXPECT_EQ(run(op, wide), "+0." + std::string(129, '0') + "57");
  EXPECT_EQ(check_error_paths(op), "");
}

TEST(FltParts, PadFormattedPartsAsAWhole) {
  const Part minus_one_half[] = {Part::Copy("1"), Part::Copy("."), Part::Copy("5")};
  const Part nan[] = {Part::Copy("NaN")};
  const Part exp[] = {Part::Copy("1.5"), Part::Zero(2), Part::Copy("e"), Part::Num(12)};
  constexpr u32 ZERO = fmt::FLAG_SIGN_AWARE_ZERO_PAD;
  const u8 UNK = fmt::ALIGN_UNKNOWN;
  const Option<usize> no;
  auto n = [](usize v) { return Option<usize>(Some(v)); };
  struct Case {
    Str sign;
    Slice<const Part> parts;
    u32 flags;
    Option<usize> width;
    char32_t fill;
    u8 align;
    const char* want;
  };
  // With zero padding the sign comes first and zeros fill the rest: width 8 less "-" leaves 7, and
  // "1.5" takes 3, so 4 zeros go between them. Otherwise sign and pieces are padded as one text.
  // Centering puts the odd fill character after it: width 9 less 4 leaves 5, split 2 and 3. The
  // width counts characters, not bytes, so each two-byte 'é' fills one column. A width at or below
  // the text length adds nothing.
  const Case cases[] = {
      {"-", minus_one_half, 0, no, U' ', UNK, "-1.5"},
      {"-", minus_one_half, 0, n(4), U' ', UNK, "-1.5"},
      {"-", minus_one_half, 0, n(2), U' ', UNK, "-1.5"},
      {"-", minus_one_half, ZERO, n(8), U' ', UNK, "-00001.5"},
      {"-", minus_one_half, ZERO, n(8), U'*', LEFT, "-00001.5"},  // zero padding is always right
      {"-", minus_one_half, ZERO, n(4), U' ', UNK, "-1.5"},
      {"-", minus_one_half, ZERO, n(1), U' ', UNK, "-1.5"},
      {"-", minus_one_half, 0, n(8), U'*', UNK, "****-1.5"},  // unspecified alignment is right
      {"-", minus_one_half, 0, n(8), U'*', RIGHT, "****-1.5"},
      {"-", minus_one_half, 0, n(8), U'*', LEFT, "-1.5****"},
      {"-", minus_one_half, 0, n(8), U'*', CENTER, "**-1.5**"},
      {"-", minus_one_half, 0, n(9), U'*', CENTER, "**-1.5***"},
      {"-", minus_one_half, 0, n(7), U'é', CENTER, "é-1.5éé"},
      {"", nan, ZERO, n(5), U' ', UNK, "00NaN"},
      {"+", exp, ZERO, n(10), U' ', UNK, "+01.500e12"},
      {"+", exp, 0, n(10), U'_', LEFT, "+1.500e12_"},
      {"", exp, 0, n(8), U'_', LEFT, "1.500e12"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case keep settings from leaking into the next one.
    Options o;
    o.flags = c.flags;
    o.width = c.width;
    o.fill = c.fill;
    o.align = c.align;
    // The same operation runs twice with the same options, first for its text and then for its
    // behaviour when the sink fails.
    auto op = [&](Formatter& f) { return f.pad_formatted_parts(Formatted{c.sign, c.parts}); };
    EXPECT_EQ(run(op, o), c.want);
    EXPECT_EQ(check_error_paths(op, o), "") << c.want;
  }
}

TEST(FltParts, PadFormattedPartsRestoresFillAndAlignment) {
  const Part parts[] = {Part::Copy("2.5")};
  // Success, then a failure in each of the sign, the zeros and the digits.
  for (long fail_at : {TestSink::NEVER, 0L, 1L, 2L}) {
    TestSink sink(fail_at);
    Formatter f(sink);
    f.set_flags(fmt::FLAG_SIGN_AWARE_ZERO_PAD);
    // The fill and alignment set here differ from the zeros and right alignment that zero padding
    // uses, so a value left behind by the call would show below.
    f.set_fill(U'*');
    f.set_align(LEFT);
    // "-2.5" has 4 characters, so width 7 calls for three zeros and there is a zero-writing step
    // to fail in.
    f.set_width(Some(usize(7)));
    fmt::Result r = f.pad_formatted_parts(Formatted{"-", parts});
    EXPECT_EQ(r.is_ok(), fail_at == TestSink::NEVER);
    if (r.is_ok()) EXPECT_EQ(sink.out, "-0002.5");
    // These checks also run after a failed write, so an early error return must leave the
    // formatter's settings as the caller set them.
    EXPECT_EQ(f.fill(), U'*') << fail_at;
    ASSERT_TRUE(f.align().is_some());
    EXPECT_EQ(*f.align(), fmt::Alignment::Left) << fail_at;
    // The width must still be the full 7, not the 6 that remain once the sign is written.
    EXPECT_EQ(*f.width(), 7u);
  }
}

}  // namespace
