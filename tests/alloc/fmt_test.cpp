// Formatting into a new String: the capacity reserved from the literal pieces, and
// the panics of a formatting operation that fails.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/panic.hpp"

namespace {

using namespace zorv;
using fmt::ArgumentV1;
using fmt::Arguments;
using fmt::Formatter;
using zorv_test::display_arg;
using zorv_test::failing_fmt;
using zorv_test::str;

// A formatting function that writes nothing.
fmt::Result silent_fmt(const void*, Formatter&) { return Ok(); }

TEST(Smoke, FormatsText) {
  zorv::String s = zorv::format("a{}b{:>8}c", 7, -42);
  EXPECT_EQ(std::string_view(s), "a7b     -42c");
}

// ---- formatting into strings ------------------------------------------------------

TEST(Format, CapacityIsEstimatedFromTheLiteralPieces) {
  const Str text = "";
  const ArgumentV1 silent[] = {{&text, &silent_fmt}};
  struct Case {
    std::vector<Str> pieces;
    bool with_arg;
    usize capacity;
  };
  const Case cases[] = {
      {{"abc"}, false, 3},                      // no arguments: the literal length
      {{}, false, 0},
      {{""}, true, 0},                          // "{}": leading placeholder, little text
      {{"", "0123456789abcde"}, true, 15},      // 15 bytes after a leading placeholder:
                                                // nothing reserved, grown to fit
      {{"", "0123456789abcdef"}, true, 32},     // 16 bytes: doubled
      {{"value: "}, true, 14},                  // "value: {}"
      {{"x", ""}, true, 2},
  };
  for (const Case& c : cases) {
    Slice<const Str> pieces(c.pieces.data(), c.pieces.size());
    Arguments a = c.with_arg ? Arguments::new_v1(pieces, silent) : Arguments::new_v1(pieces, {});
    String s = fmt::format(a);
    EXPECT_EQ(s.capacity(), c.capacity) << std::string_view(s);
  }
  // Through the front door: the literal text fits without growing.
  String v = zorv::format("value: {}", 7);
  EXPECT_EQ(str(v), "value: 7");
  EXPECT_EQ(v.capacity(), 14u);
}

// What appending the pieces one by one leaves: the text and the capacity that the
// growth policy gives for that sequence of appends.
String appended(usize reserve, std::initializer_list<Str> pieces) {
  String s;
  s.reserve_exact(reserve);
  for (Str p : pieces) s.push_str(p);
  return s;
}

TEST(Format, StagedCapacityGrowsAsAppendingEachPieceWould) {
  // The staging buffer grows its capacity inline, piece by piece (sign, fill run and
  // digits are pieces of their own), until it passes the buffer; every digit count
  // and padding crosses the capacity steps at a different piece.
  u64 v = 0;
  for (usize digits = 1; digits <= 20; ++digits, v = v * 10 + 9) {
    const u64 n = v * 10 + 9;  // `digits` nines
    const std::string d = std::to_string(n);
    const Str ds(d.data(), d.size());
    const i64 neg = digits <= 18 ? -i64(n) : -1;  // i64 holds eighteen nines
    const std::string nd = std::to_string(neg).substr(1);
    const Str nds(nd.data(), nd.size());
    const std::string pad8(d.size() < 8 ? 8 - d.size() : 0, ' ');
    const std::string zeros9(nd.size() < 8 ? 8 - nd.size() : 0, '0');
    struct Case {
      String got;
      String want;
    };
    const Case cases[] = {
        {zorv::format("a{}b{:>8}c", n, n), appended(6, {"a", ds, "b", Str(pad8.data(), pad8.size()), ds, "c"})},
        {zorv::format("{}", neg), appended(0, {"-", nds})},
        {zorv::format("{}{}", n, neg), appended(0, {ds, "-", nds})},
        {zorv::format("x{:*<30}!", -i64(n % 1000000)), [&] {
           const std::string m = std::to_string(n % 1000000), fill(29 - m.size(), '*');
           return appended(4, {"x", "-", Str(m.data(), m.size()), Str(fill.data(), fill.size()), "!"});
         }()},
        {zorv::format("[{:09}]", neg), appended(4, {"[", "-", Str(zeros9.data(), zeros9.size()), nds, "]"})},
        {zorv::format("{:>40}", n), [&] {  // a fill longer than one 32-byte run
           const std::string fill(40 - d.size(), ' ');
           const Str f(fill.data(), fill.size());
           return f.len() > 32 ? appended(0, {Str(f.data(), 32), Str(f.data() + 32, f.len() - 32), ds})
                               : appended(0, {f, ds});
         }()},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(str(c.got), str(c.want)) << digits;
      EXPECT_EQ(c.got.capacity(), c.want.capacity()) << str(c.want);
    }
  }
  // A short float text, sign included, is one piece, whether it goes into the room
  // or through the sink (long ones go as parts, as onto a string).
  for (double x : {0.5, -1.25, 1e21, 123456.789, -2.5e-30}) {
    const String display = zorv::format("{}", x), exp = zorv::format("{:+e}", x);
    const std::pair<String, String> cases[] = {
        {zorv::format("ab{}", x), appended(4, {"ab", display.as_str()})},
        {zorv::format("ab{:+e}c", x), appended(6, {"ab", exp.as_str(), "c"})},
    };
    for (const auto& [got, want] : cases) {
      EXPECT_EQ(str(got), str(want));
      EXPECT_EQ(got.capacity(), want.capacity()) << str(want);
    }
  }
  // Past the 256-byte staging buffer: fourteen twenty-digit numbers grow the capacity
  // from 2 to 21, 42, 84, 168 inline, then to 336, which moves the text into the string.
  const u64 m = 12345678901234567890ull;
  String s = zorv::format("<{}{}{}{}{}{}{}{}{}{}{}{}{}{}", m, m, m, m, m, m, m, m, m, m, m, m, m, m);
  const Str ms = "12345678901234567890";
  String want = appended(2, {"<", ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms, ms});
  EXPECT_EQ(str(s), str(want));
  EXPECT_EQ(s.capacity(), want.capacity());
  EXPECT_EQ(s.capacity(), 336u);
}

TEST(Format, FrontDoorCapacityCountsEscapedBracesAsTheTextTheyPrint) {
  struct Case {
    String got;
    const char* want;
    usize capacity;
  };
  const Case cases[] = {
      {zorv::format("{{x}}"), "{x}", 3},         // no arguments: the printed length
      {zorv::format("{{}}"), "{}", 2},
      {zorv::format("abc"), "abc", 3},
      {zorv::format(""), "", 0},
      {zorv::format("{{{}", 5), "{5", 2},        // one brace of text, then doubled
      {zorv::format("{}{{", 5), "5{", 8},        // leading placeholder, little text: grown to fit
      {zorv::format("v{{{}}}", 1), "v{1}", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(c.got), c.want);
    EXPECT_EQ(c.got.capacity(), c.capacity) << c.want;
  }
}


// ---- formatting onto an existing string ------------------------------------------

TEST(WriteString, GrowsAsAppendingEachPieceWould) {
  // The engine writes into the string's spare capacity inline and hands on what does
  // not fit; the capacity must still follow the piece-by-piece growth exactly.
  const u64 big = 12345678901234567890ull;
  for (usize reserve : {usize(0), usize(1), usize(5), usize(19), usize(20), usize(21), usize(40), usize(300)}) {
    String s;
    s.reserve_exact(reserve);
    ASSERT_TRUE(zorv::write(s, "a{}b{:>8}c{}", big, u64(7), i64(-3)).is_ok());
    String want = appended(reserve, {"a", "12345678901234567890", "b", "       ", "7", "c", "-", "3"});
    EXPECT_EQ(str(s), str(want)) << reserve;
    EXPECT_EQ(s.capacity(), want.capacity()) << reserve;
  }
  // Appends after what the string holds.
  String s = String::from("x=");
  ASSERT_TRUE(zorv::writeln(s, "{}", -42).is_ok());
  EXPECT_EQ(str(s), "x=-42\n");
}

TEST(WriteString, PiecesOfEveryShortLength) {
  // Short pieces are copied inline by length class (1-3, 4-7, 8-16, then longer).
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  for (usize n = 0; n <= 40; ++n) {
    const std::string piece = text.substr(0, n);
    String s;
    s.reserve_exact(64);
    ASSERT_TRUE(zorv::write(s, "<{}>", Str(piece.data(), n)).is_ok());
    EXPECT_EQ(str(s), "<" + piece + ">") << n;
    EXPECT_EQ(str(zorv::format("[{}]", Str(piece.data(), n))), "[" + piece + "]") << n;
  }
}

TEST(WriteString, AnArgumentMayViewTheStringItself) {
  // Room for the first copy, so the view stays valid until the second copy, which
  // grows the string while reading from it.
  String s = String::from("abc");
  s.reserve_exact(3);
  const Str view = s;
  ASSERT_TRUE(zorv::write(s, "{}{}", view, view).is_ok());
  EXPECT_EQ(str(s), "abcabcabc");
}

struct WritesThenPanics {
  fmt::Result fmt_display(Formatter& f) const {
    (void)f.write_str("partial");
    ZORV_PANIC("formatting gave up");
  }
};

TEST(WriteString, APanicKeepsWhatWasWrittenBeforeIt) {
  auto hook = zorv::panic::take_hook();
  zorv::panic::set_hook([](const zorv::panic::PanicInfo&) {});
  String s;
  s.reserve_exact(64);
  auto r = zorv::panic::catch_unwind([&] { (void)zorv::write(s, "[{}]{}", 12, WritesThenPanics{}); });
  zorv::panic::set_hook(std::move(hook));
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(str(s), "[12]partial");
}

TEST(FormatDeathTest, AFailingFormattingOperationPanics) {
  const ArgumentV1 args[] = {{nullptr, &failing_fmt}};
  const Str pieces[] = {"x"};
  EXPECT_DEATH((void)fmt::format(Arguments::new_v1(pieces, args)),
               zorv_test::re("panicked at 'a formatting trait implementation returned an error: Error', "
                             "zorv/alloc/fmt:"));
}

TEST(FormatDeathTest, ARecordWithArgumentsButNoPiecesIsOutOfRange) {
  const int v = 1;
  const ArgumentV1 args[] = {display_arg(v)};
  EXPECT_DEATH((void)fmt::format(Arguments::new_v1({}, args)),
               zorv_test::re("panicked at 'index out of bounds: the len is 0 but the index is 0', "));
}

struct FailingDisplay {
  fmt::Result fmt_display(Formatter&) const { return Err(fmt::Error{}); }
};

TEST(FormatDeathTest, AFailingDisplayPanicsInToString) {
  EXPECT_DEATH((void)zorv::to_string(FailingDisplay{}),
               zorv_test::re("panicked at 'a Display implementation returned an error unexpectedly: Error', "
                             "zorv/alloc/fmt:"));
}

}  // namespace
