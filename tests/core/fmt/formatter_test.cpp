// The formatting engine: fmt::write over hand-built records (fast path and
// placeholder options), the padding primitives and the texts of fmt::Error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using fmt::ArgumentSpec;
using fmt::ArgumentV1;
using fmt::Arguments;
using fmt::CountSpec;
using fmt::Formatter;
using zorv_test::CENTER;
using zorv_test::check_error_paths;
using zorv_test::display_arg;
using zorv_test::failing_fmt;
using zorv_test::LEFT;
using zorv_test::Options;
using zorv_test::RIGHT;
using zorv_test::run;
using zorv_test::str;
using zorv_test::TestSink;

// Renders argument records, formatter calls and format strings into memory and compares the text
// with the expected one. A record pairs literal pieces with arguments and, optionally, with specs
// that choose position, width, precision, fill, alignment and flags; render passes it to
// fmt::write and returns the sink's text, or "<error>" if writing failed. The padding tests call a
// Formatter directly with options taken from table rows. Several tests also hand the same
// operation to check_error_paths and expect an empty string back, so text and error propagation
// are tested together.
std::string render(const Arguments& a) {
  TestSink sink;
  if (fmt::write(sink, a).is_err()) return "<error>";
  return sink.out;
}


// ---- fmt::write --------------------------------------------------------------

TEST(FmtWrite, FastPathInterleavesPiecesAndArguments) {
  const int seven = 7, eight = 8;
  const ArgumentV1 one[] = {display_arg(seven)};
  const ArgumentV1 two[] = {display_arg(seven), display_arg(eight)};
  struct Case {
    std::vector<Str> pieces;
    Slice<const ArgumentV1> args;
    const char* want;
  };
  // Pieces and arguments alternate, starting with a piece, so an empty first piece puts the
  // argument in front: {"", "x"} with 7 gives "7x".
  const Case cases[] = {
      {{"a", "b"}, one, "a7b"},
      {{"", "x"}, one, "7x"},
      {{"a"}, one, "a7"},             // no trailing piece
      {{"a", "-", "b"}, two, "a7-8b"},
      {{"a"}, two, "a7"},             // more arguments than pieces: only as many as pieces
      {{"only"}, {}, "only"},
      {{}, {}, ""},
  };
  for (const Case& c : cases) {
    // The slice points into the vector owned by the row, so the record must be rendered while that
    // row is alive.
    Arguments a = Arguments::new_v1(Slice<const Str>(c.pieces.data(), c.pieces.size()), c.args);
    EXPECT_EQ(render(a), c.want);
  }
}

TEST(FmtWrite, FastPathLeavesTheFormatterAtItsInitialOptions) {
  // The probe ignores its value pointer, which is why the arguments can carry nullptr, and reports
  // the formatter state as text.
  auto probe = [](const void*, Formatter& f) -> fmt::Result {
    bool initial = f.flags() == 0 && f.fill() == U' ' && f.align().is_none() && f.width().is_none() &&
                   f.precision().is_none();
    return f.write_str(initial ? "initial" : "changed");
  };
  // Unary plus turns the captureless lambda into a plain function pointer. The second probe runs
  // after the first, so an option left behind between arguments would show up as "changed".
  const ArgumentV1 args[] = {{nullptr, +probe}, {nullptr, +probe}};
  const Str pieces[] = {"", " "};
  EXPECT_EQ(render(Arguments::new_v1(pieces, args)), "initial initial");
}

TEST(FmtWrite, SpecsSetOptionsPositionsAndCounts) {
  const int v = 42;
  const Str text = "abcdef";
  const usize five = 5, two = 2;
  // Positions 0 and 1 are ordinary values, 2 and 3 are counts given by address. The specs below
  // refer to these indices, so reordering the array changes their meaning.
  const ArgumentV1 args[] = {display_arg(v), display_arg(text), ArgumentV1::from_usize(&five),
                             ArgumentV1::from_usize(&two)};
  auto spec = [](usize pos) {
    ArgumentSpec s;
    s.position = pos;
    return s;
  };
  struct Case {
    ArgumentSpec spec;
    const char* want;
  };
  std::vector<Case> cases;
  {
    ArgumentSpec s = spec(0);
    cases.push_back({s, "42"});
    // Rows build on one another: s is copied into the table, then changed further. Width 5 puts
    // three spaces before 42; fill and left alignment turn them into three stars behind it; the
    // plus sign then takes a column, leaving two stars.
    s.width = {CountSpec::Literal, 5};
    cases.push_back({s, "   42"});
    s.fill = U'*';
    s.align = LEFT;
    cases.push_back({s, "42***"});
    s.flags = fmt::FLAG_SIGN_PLUS;
    cases.push_back({s, "+42**"});
  }
  {
    ArgumentSpec s = spec(0);
    s.width = {CountSpec::FromArgument, 2};  // a count: 5
    cases.push_back({s, "   42"});
    // Argument 0 holds the number 42 but was built for display, and that decides: it is not taken
    // as a width of 42.
    s.width = {CountSpec::FromArgument, 0};  // not a count: no width at all
    cases.push_back({s, "42"});
    s.width = {CountSpec::FromArgument, 1};  // not a count either
    cases.push_back({s, "42"});
  }
  {
    ArgumentSpec s = spec(1);
    // Precision cuts before width pads: "abcdef" becomes "ab", then width 5 adds three spaces. The
    // last row keeps that width, so precision 0 leaves five spaces instead of nothing.
    s.precision = {CountSpec::FromArgument, 3};  // 2
    cases.push_back({s, "ab"});
    s.width = {CountSpec::FromArgument, 2};
    s.align = RIGHT;
    cases.push_back({s, "   ab"});
    s.precision = {CountSpec::FromArgument, 1};  // not a count: no precision
    cases.push_back({s, "abcdef"});
    s.precision = {CountSpec::Literal, 0};
    cases.push_back({s, "     "});
  }
  for (const Case& c : cases) {
    const Str pieces[] = {"[", "]"};
    const ArgumentSpec specs[] = {c.spec};
    EXPECT_EQ(render(Arguments::new_v1_formatted(pieces, args, specs)), std::string("[") + c.want + "]");
  }
}

TEST(FmtWrite, SpecsReorderAndReuseArguments) {
  const int a = 1, b = 2;
  const ArgumentV1 args[] = {display_arg(a), display_arg(b)};
  ArgumentSpec s0, s1, s2;
  s0.position = 1;
  s1.position = 0;
  s2.position = 1;
  s2.width = {CountSpec::Literal, 3};
  // Positions 1, 0, 1 select the values 2, 1, 2. The width of 3 belongs to the third placeholder
  // and not to the argument, so the first 2 stays unpadded.
  const ArgumentSpec specs[] = {s0, s1, s2};
  const Str with_trailing[] = {"<", ",", ",", ">"};
  EXPECT_EQ(render(Arguments::new_v1_formatted(with_trailing, args, specs)), "<2,1,  2>");
  const Str without_trailing[] = {"", "", ""};
  EXPECT_EQ(render(Arguments::new_v1_formatted(without_trailing, args, specs)), "21  2");
  // Fewer specs than pieces minus one: only as many placeholders as specs, then
  // the next piece.
  const Str extra[] = {"a", "b", "c", "d", "e"};
  // Three specs use up "a", "b" and "c", then "d" closes the text and "e" is never written.
  EXPECT_EQ(render(Arguments::new_v1_formatted(extra, args, specs)), "a2b1c  2d");
}

TEST(FmtWrite, StopsAtTheFirstError) {
  const int seven = 7;
  const Str text = "tail";
  const ArgumentV1 args[] = {display_arg(seven), display_arg(text)};
  const Str pieces[] = {"one ", " two ", " three"};
  ArgumentSpec s0, s1;
  s1.position = 1;
  // "tail" is four characters wide, so width 6 gives the slow record two columns of padding and
  // thus more output in which a write can fail.
  s1.width = {CountSpec::Literal, 6};
  const ArgumentSpec specs[] = {s0, s1};
  const Arguments fast = Arguments::new_v1(pieces, args);
  const Arguments slow = Arguments::new_v1_formatted(pieces, args, specs);
  EXPECT_EQ(check_error_paths([&](Formatter& f) { return fmt::write(f.buf(), fast); }), "");
  EXPECT_EQ(check_error_paths([&](Formatter& f) { return fmt::write(f.buf(), slow); }), "");

  // An error of a formatting function (not of the sink) ends the rendering too.
  const ArgumentV1 failing[] = {{nullptr, &failing_fmt}, display_arg(seven)};
  TestSink sink;
  EXPECT_TRUE(fmt::write(sink, Arguments::new_v1(pieces, failing)).is_err());
  // Text written before the failure stays in the sink: "one " and "partial" remain, while " two "
  // and the second argument are not reached.
  EXPECT_EQ(sink.out, "one partial");
  TestSink sink2;
  EXPECT_TRUE(fmt::write(sink2, Arguments::new_v1_formatted(pieces, failing, specs)).is_err());
  EXPECT_EQ(sink2.out, "one partial");
}

TEST(FmtWrite, FormatterWriteFmtIgnoresTheCurrentOptions) {
  Options o;
  // If these options leaked into the nested call, 5 would come out as "+5" behind eight spaces.
  o.width = Some(usize(10));
  o.flags = fmt::FLAG_SIGN_PLUS;
  EXPECT_EQ(run([](Formatter& f) { return zorv::write(f, "{}|{}", 5, "x"); }, o), "5|x");
  // Display of a record behaves the same way.
  EXPECT_EQ(run(
                [](Formatter& f) {
                  const int v = 5;
                  const ArgumentV1 args[] = {display_arg(v)};
                  const Str pieces[] = {"<", ">"};
                  return fmt::Display<Arguments>::fmt(Arguments::new_v1(pieces, args), f);
                },
                o),
            "<5>");
}

TEST(FmtWrite, AFormatterIsASinkForRawOutput) {
  // A Formatter passed where a `fmt::Write` is expected writes to its own sink,
  // untouched by its options, and reaches the sink's own write_char.
  struct CharCounting final : fmt::Write {
    std::string out;
    int chars = 0;
    fmt::Result write_str(Str s) override {
      out.append(s.data(), s.len());
      return Ok();
    }
    fmt::Result write_char(char32_t c) override {
      ++chars;
      // The qualified call runs the base version and avoids calling this override again. The base
      // has to end in write_str, since that is where out grows.
      return fmt::Write::write_char(c);
    }
  };
  CharCounting sink;
  Formatter f(sink);
  f.set_width(Some(usize(9)));
  fmt::Write& w = f;
  EXPECT_TRUE(w.write_str("ab").is_ok());
  EXPECT_TRUE(w.write_char(U'\u00e9').is_ok());
  EXPECT_TRUE(zorv::write(w, "[{:>4}]", 7).is_ok());  // a fresh formatter: width 4, not 9
  auto through_sink = [](fmt::Write& out) { return zorv::write(out, "{}-{}", 1, "z"); };
  EXPECT_TRUE(through_sink(f).is_ok());
  EXPECT_EQ(sink.out, "ab\u00e9[   7]1-z");
  // The é written directly is the one call counted; the padding of "[   7]" did not arrive through
  // write_char.
  EXPECT_EQ(sink.chars, 1);
  EXPECT_EQ(f.width(), Option<usize>(Some(usize(9))));
}

// The compiled records of the front doors and hand-built records render alike:
// the same options, counts and braces give the same text.
TEST(FmtWrite, CompiledRecordsMatchTheRecordsBuiltByParts) {
  const int v = -42;
  const usize w = 7, p = 2;
  const ArgumentV1 args[] = {display_arg(v), ArgumentV1::from_usize(&w), ArgumentV1::from_usize(&p)};
  struct Case {
    String compiled;
    ArgumentSpec spec;
  };
  // The brace lists give position, fill, alignment, flags, precision and width in that order; an
  // empty count means none. The third row sets sign and zero padding, so -42 in eight columns is
  // "-0000042". The fourth takes its width from an argument on one side and as the literal 7 on
  // the other, and both must give the same text.
  const Case cases[] = {
      {zorv::format("<{:>7}>", v), {0, U' ', RIGHT, 0, {}, {CountSpec::Literal, 7}}},
      {zorv::format("<{:*^1$}>", v, w), {0, U'*', CENTER, 0, {}, {CountSpec::FromArgument, 1}}},
      {zorv::format("<{:+08}>", v), {0, U' ', u8(fmt::ALIGN_UNKNOWN), fmt::FLAG_SIGN_PLUS | fmt::FLAG_SIGN_AWARE_ZERO_PAD,
                                     {}, {CountSpec::Literal, 8}}},
      {zorv::format("<{:\u00e9<1$}>", v, w), {0, U'\u00e9', LEFT, 0, {}, {CountSpec::Literal, 7}}},
      {zorv::format("<{:#x}>", 255), {}},
  };
  // The loop stops before the last row, which formats 255 instead of v and has an empty spec. That
  // row is compared with fixed text below.
  for (usize i = 0; i + 1 < std::size(cases); ++i) {
    const Str pieces[] = {"<", ">"};
    const ArgumentSpec specs[] = {cases[i].spec};
    EXPECT_EQ(str(cases[i].compiled), render(Arguments::new_v1_formatted(pieces, args, specs))) << i;
  }
  EXPECT_EQ(str(cases[4].compiled), "<0xff>");
  // Text beside escapes and a width given by the argument after the value.
  EXPECT_EQ(str(zorv::format("{{{0:>1$}}}|{0:.2$}|{{", "abcdef", w, p)), "{ abcdef}|ab|{");
}

// ---- pad ---------------------------------------------------------------------

TEST(FormatterPad, PrecisionTruncatesAndWidthPadsByCodePoints) {
  struct Case {
    const char* text;
    Option<usize> width, precision;
    char32_t fill;
    u8 align;
    const char* want;
  };
  const Option<usize> no;
  auto n = [](usize v) { return Option<usize>(Some(v)); };
  // Centring puts the smaller half of the fill in front. "héllo" has 5 code points, so width 8
  // leaves 3 fills, 1 before and 2 after. The 36-character text at width 80 gets 44 fills.
  const Case cases[] = {
      {"héllo", no, no, U' ', fmt::ALIGN_UNKNOWN, "héllo"},
      {"héllo", no, n(2), U' ', fmt::ALIGN_UNKNOWN, "hé"},  // cut at code points, not bytes
      {"héllo", no, n(0), U' ', fmt::ALIGN_UNKNOWN, ""},
      {"héllo", no, n(9), U' ', fmt::ALIGN_UNKNOWN, "héllo"},
      {"héllo", n(7), no, U'*', CENTER, "*héllo*"},
      {"héllo", n(6), no, U' ', CENTER, "héllo "},  // the odd one goes after
      {"héllo", n(8), no, U'*', CENTER, "*héllo**"},
      {"héllo", n(7), no, U'-', fmt::ALIGN_UNKNOWN, "héllo--"},  // default left
      {"héllo", n(7), no, U'-', RIGHT, "--héllo"},
      {"héllo", n(3), no, U'-', RIGHT, "héllo"},  // narrower than the text
      {"héllo", n(5), no, U'-', RIGHT, "héllo"},
      {"héllo", n(0), no, U'-', RIGHT, "héllo"},
      {"héllo", n(4), n(2), U'.', RIGHT, "..hé"},
      {"ab", n(5), no, U'é', LEFT, "abééé"},       // multi-byte fill
      {"ab", n(4), no, U'😀', RIGHT, "😀😀ab"},
      {"", n(3), no, U'x', CENTER, "xxx"},
      {"日本語", n(5), n(2), U'_', CENTER, "_日本__"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", n(80), no, U'#', LEFT,  // long ASCII fills go in chunks
       "abcdefghijklmnopqrstuvwxyz0123456789############################################"},
      // Fills at each boundary of the UTF-8 lengths, byte for byte.
      {"a", n(3), no, U'\u007f', LEFT, "a\x7f\x7f"},
      {"a", n(3), no, U'\u0080', LEFT, "a\xc2\x80\xc2\x80"},
      {"a", n(3), no, U'\u07ff', LEFT, "a\xdf\xbf\xdf\xbf"},
      {"a", n(3), no, U'\u0800', LEFT, "a\xe0\xa0\x80\xe0\xa0\x80"},
      {"a", n(3), no, U'\uffff', LEFT, "a\xef\xbf\xbf\xef\xbf\xbf"},
      {"a", n(3), no, U'\U00010000', LEFT, "a\xf0\x90\x80\x80\xf0\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    Options o;
    o.width = c.width;
    o.precision = c.precision;
    o.fill = c.fill;
    o.align = c.align;
    EXPECT_EQ(run([&](Formatter& f) { return f.pad(c.text); }, o), c.want) << c.text;
    EXPECT_EQ(check_error_paths([&](Formatter& f) { return f.pad(c.text); }, o), "") << c.text;
  }
}

TEST(FormatterPad, DisplayOfCharAndBool) {
  Options right3;
  right3.width = Some(usize(3));
  right3.align = RIGHT;
  EXPECT_EQ(run([](Formatter& f) { return fmt::display_char(U'c', f); }, right3), "  c");
  EXPECT_EQ(run([](Formatter& f) { return fmt::display_char(U'é', f); }, right3), "  é");
  Options prec2;
  prec2.precision = Some(usize(2));
  // Precision cuts a bool like any text: "true" limited to 2 is "tr". A single character is
  // already within that limit.
  EXPECT_EQ(run([](Formatter& f) { return fmt::display_bool(true, f); }, prec2), "tr");
  EXPECT_EQ(run([](Formatter& f) { return fmt::display_char(U'😀', f); }), "😀");
  EXPECT_EQ(run([](Formatter& f) { return fmt::display_char(U'x', f); }, prec2), "x");
}

// ---- pad_integral ---------------------------------------------------------------

TEST(FormatterPadIntegral, SignPrefixAndPadding) {
  struct Case {
    // The digits carry no sign; this flag says whether a minus goes in front.
    bool nonneg;
    const char* prefix;
    const char* digits;
    u32 flags;
    Option<usize> width;
    char32_t fill;
    u8 align;
    const char* want;
  };
  constexpr u32 ALT = fmt::FLAG_ALTERNATE, ZERO = fmt::FLAG_SIGN_AWARE_ZERO_PAD, PLUS = fmt::FLAG_SIGN_PLUS;
  const Option<usize> no;
  auto n = [](usize v) { return Option<usize>(Some(v)); };
  const u8 UNK = fmt::ALIGN_UNKNOWN;
  // Output order is sign, prefix, zeros, digits: "+0xff" takes 5 columns, so width 7 adds 2 zeros
  // after the prefix. Without the zero flag the fill goes outside the sign. Unknown alignment
  // means right here, whereas pad falls back to left.
  const Case cases[] = {
      {true, "0x", "ff", 0, no, U' ', UNK, "ff"},  // the prefix needs the alternate flag
      {true, "0x", "ff", ALT, n(6), U' ', UNK, "  0xff"},
      {true, "0x", "ff", ALT | ZERO, n(6), U' ', UNK, "0x00ff"},
      {true, "0x", "ff", ALT | PLUS, no, U' ', UNK, "+0xff"},
      {true, "0x", "ff", ALT | PLUS | ZERO, n(7), U' ', UNK, "+0x00ff"},
      {true, "0x", "ff", ALT, n(4), U' ', UNK, "0xff"},  // exactly the width
      {true, "0x", "ff", ALT, n(3), U' ', UNK, "0xff"},
      {false, "", "5", 0, n(4), U'x', UNK, "xx-5"},
      {false, "", "5", ZERO, n(4), U'x', UNK, "-005"},
      {false, "", "42", 0, n(5), U' ', UNK, "  -42"},
      {false, "", "42", 0, n(5), U' ', LEFT, "-42  "},
      {false, "", "42", 0, n(5), U' ', CENTER, " -42 "},
      {false, "", "42", 0, n(6), U' ', CENTER, " -42  "},
      {false, "", "42", ZERO, n(5), U'*', LEFT, "-0042"},  // zero padding overrides alignment
      {false, "", "42", PLUS, no, U' ', UNK, "-42"},       // a negative sign wins over '+'
      {true, "", "42", PLUS, n(5), U' ', UNK, "  +42"},
      {true, "", "0", 0, n(0), U' ', UNK, "0"},
      {true, "é", "1", ALT, n(4), U'.', UNK, "..é1"},  // the prefix counts in code points
  };
  for (const Case& c : cases) {
    Options o;
    o.flags = c.flags;
    o.width = c.width;
    o.fill = c.fill;
    o.align = c.align;
    auto op = [&](Formatter& f) { return f.pad_integral(c.nonneg, c.prefix, c.digits); };
    EXPECT_EQ(run(op, o), c.want) << c.want;
    EXPECT_EQ(check_error_paths(op, o), "") << c.want;
  }
}

TEST(FormatterPadIntegral, ZeroPaddingRestoresFillAndAlignment) {
  TestSink sink;
  Formatter f(sink);
  // Zero padding ignores the '*' and the left alignment for this one call, yet both have to be
  // there afterwards for whatever is written next with the same formatter.
  f.set_flags(fmt::FLAG_SIGN_AWARE_ZERO_PAD);
  f.set_fill(U'*');
  f.set_align(LEFT);
  f.set_width(Some(usize(5)));
  ASSERT_TRUE(f.pad_integral(false, "", "7").is_ok());
  EXPECT_EQ(sink.out, "-0007");
  EXPECT_EQ(f.fill(), U'*');
  ASSERT_TRUE(f.align().is_some());
  EXPECT_EQ(*f.align(), fmt::Alignment::Left);
}

TEST(Format, ErrorForms) {
  // The Error is an ordinary value here: formatting it succeeds and yields its text.
  EXPECT_EQ(str(zorv::format("{}", fmt::Error{})), "an error occurred when formatting an argument");
  EXPECT_EQ(str(zorv::format("{:.8}", fmt::Error{})), "an error");
  EXPECT_EQ(str(zorv::format("{:?}", fmt::Error{})), "Error");
  EXPECT_EQ(str(zorv::format("{:?} {:?} {:?}", fmt::Alignment::Left, fmt::Alignment::Right,
                             fmt::Alignment::Center)),
            "Left Right Center");
}

}  // namespace
