// The structured debug builders: plain and pretty layouts, nesting through the
// indenting adapter, the map's entry-order panics, and the first-error rule.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/fmt/test_sink.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using fmt::Formatter;
using zorv_test::check_error_paths;
using zorv_test::debug;
using zorv_test::Options;
using zorv_test::re;
using zorv_test::TestSink;

// A value whose Debug form is whatever the stored function writes.
template <class F>
struct Dbg {
  F body;
  // As this member is const, the stored function is called as const too, so a lambda marked
  // mutable would not compile; one that counts has to capture its counter by reference.
  fmt::Result fmt_debug(Formatter& f) const { return body(f); }
};
template <class F>
Dbg<F> dbg(F f) {
  // Deduces the type of the lambda, which cannot be written out by the caller.
  return Dbg<F>{f};
}

template <class T>
std::string pretty(const T& v) {
  // The '#' sets the alternate flag, by which the builders choose the layout with one entry per
  // line.
  return zorv_test::str(zorv::format("{:#?}", v));
}

// At namespace scope, so the lambdas below can use it without capturing it.
const std::vector<int> ONE_TWO = {1, 2};

auto foo_ab() {
  return dbg([](Formatter& f) { return f.debug_struct("Foo").field("a", 1).field("b", 2).finish(); });
}
auto foo_empty() {
  return dbg([](Formatter& f) { return f.debug_struct("Foo").finish(); });
}
auto list12() {
  return dbg([](Formatter& f) { return f.debug_list().entries(ONE_TWO).finish(); });
}

TEST(DebugBuilders, PlainLayouts) {
  auto tuple = [](Str name, int fields) {
    // Captures by copy because the returned value is formatted after this call has ended, when
    // references to name and fields would dangle.
    return dbg([=](Formatter& f) {
      fmt::DebugTuple t = f.debug_tuple(name);
      // field() changes t in place, so its return value can be dropped; an error on the way still
      // comes out of finish().
      for (int i = 1; i <= fields; ++i) t.field(i);
      return t.finish();
    });
  };
  // The texts are made while the table is built. An unnamed tuple with one field keeps a trailing
  // comma, (1,), which sets it apart from a parenthesised value; with a name the comma goes, and
  // without fields only the name is left.
  const std::pair<std::string, const char*> cases[] = {
      {debug(foo_ab()), "Foo { a: 1, b: 2 }"},
      {debug(foo_empty()), "Foo"},
      {debug(dbg([](Formatter& f) { return f.debug_struct("Foo").finish_non_exhaustive(); })), "Foo { .. }"},
      {debug(dbg([](Formatter& f) { return f.debug_struct("Foo").field("a", 1).finish_non_exhaustive(); })),
       "Foo { a: 1, .. }"},
      {debug(tuple("Foo", 2)), "Foo(1, 2)"},
      {debug(tuple("Foo", 1)), "Foo(1)"},
      {debug(tuple("Foo", 0)), "Foo"},
      {debug(tuple("", 1)), "(1,)"},
      {debug(tuple("", 2)), "(1, 2)"},
      {debug(tuple("", 0)), ""},
      {debug(dbg([](Formatter& f) { return f.debug_list().finish(); })), "[]"},
      {debug(list12()), "[1, 2]"},
      {debug(dbg([](Formatter& f) { return f.debug_set().finish(); })), "{}"},
      {debug(dbg([](Formatter& f) { return f.debug_set().entry(1).entry(2).finish(); })), "{1, 2}"},
      {debug(dbg([](Formatter& f) { return f.debug_map().finish(); })), "{}"},
      {debug(dbg([](Formatter& f) { return f.debug_map().entry(1, 2).key(3).value(4).finish(); })),
       "{1: 2, 3: 4}"},
      {debug(dbg([](Formatter& f) {
         // An ordered map makes the entry order, and so the expected text, fixed. It is local,
         // which works because finish() has written everything before the function returns.
         const std::map<Str, int> m = {{"a", 1}, {"b", 2}};
         return f.debug_map().entries(m).finish();
       })),
       "{\"a\": 1, \"b\": 2}"},
      {debug(dbg([](Formatter& f) { return f.debug_struct("S").field("l", list12()).field("s", "x").finish(); })),
       "S { l: [1, 2], s: \"x\" }"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(DebugBuilders, PrettyLayouts) {
  auto nested = dbg([](Formatter& f) { return f.debug_struct("Foo").field("a", list12()).finish(); });
  // Three builders deep, to show that indents add up: the set starts at 4 spaces, Foo at 8 and its
  // fields at 12.
  auto deep = dbg([](Formatter& f) {
    return f.debug_tuple("T").field(dbg([](Formatter& g) { return g.debug_set().entry(foo_ab()).finish(); })).finish();
  });
  // A key that takes several lines: its value continues the key's last line.
  auto multi_line_key = dbg([](Formatter& f) {
    auto key = dbg([](Formatter& g) { return g.debug_struct("K").field("a", 1).finish(); });
    return f.debug_map().entry(key, 2).entry(3, list12()).finish();
  });
  // Unlike the plain layout, the last entry is followed by a comma too. Empty builders stay on one
  // line, but finish_non_exhaustive() opens the braces even without fields, as the ".." needs a
  // line of its own.
  const std::pair<std::string, const char*> cases[] = {
      {pretty(foo_ab()), "Foo {\n    a: 1,\n    b: 2,\n}"},
      {pretty(nested), "Foo {\n    a: [\n        1,\n        2,\n    ],\n}"},
      {pretty(foo_empty()), "Foo"},
      {pretty(dbg([](Formatter& f) { return f.debug_list().finish(); })), "[]"},
      {pretty(dbg([](Formatter& f) { return f.debug_map().finish(); })), "{}"},
      {pretty(dbg([](Formatter& f) { return f.debug_struct("Foo").finish_non_exhaustive(); })), "Foo {\n    ..\n}"},
      {pretty(dbg([](Formatter& f) { return f.debug_struct("Foo").field("a", 1).finish_non_exhaustive(); })),
       "Foo {\n    a: 1,\n    ..\n}"},
      {pretty(dbg([](Formatter& f) { return f.debug_tuple("Foo").field(1).field(2).finish(); })),
       "Foo(\n    1,\n    2,\n)"},
      {pretty(dbg([](Formatter& f) { return f.debug_tuple("").field(1).finish(); })), "(\n    1,\n)"},
      {pretty(dbg([](Formatter& f) { return f.debug_set().entry(1).entry(2).finish(); })), "{\n    1,\n    2,\n}"},
      {pretty(dbg([](Formatter& f) { return f.debug_map().entry(1, 2).finish(); })), "{\n    1: 2,\n}"},
      {pretty(multi_line_key), "{\n    K {\n        a: 1,\n    }: 2,\n    3: [\n        1,\n        2,\n    ],\n}"},
      {pretty(deep), "T(\n    {\n        Foo {\n            a: 1,\n            b: 2,\n        },\n    },\n)"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(DebugBuilders, ValuesSeeTheFormatterOptions) {
  // Options reach each element and not the list as a whole: with width 5, 1 and 255 are padded
  // separately and the brackets are not.
  auto list = dbg([](Formatter& f) { return f.debug_list().entry(1).entry(255).finish(); });
  EXPECT_EQ(std::string_view(zorv::format("{:5?}", list)), "[    1,   255]");
  EXPECT_EQ(std::string_view(zorv::format("{:x?}", list)), "[1, ff]");
  // Here '#' acts twice: it selects the pretty layout and adds the 0x prefix to each number.
  EXPECT_EQ(std::string_view(zorv::format("{:#x?}", list)), "[\n    0x1,\n    0xff,\n]");
  auto s = dbg([](Formatter& f) { return f.debug_struct("P").field("x", -3).finish(); });
  // The width of 4 includes the sign, so -3 gets two zeros and becomes -003.
  EXPECT_EQ(std::string_view(zorv::format("{:+04?}", s)), "P { x: -003 }");
}

TEST(DebugBuilders, PadAdapterIndentsEveryLine) {
  TestSink sink;
  // The state lives outside the adapter, so it can be inspected once the writes are done.
  fmt::PadAdapterState state;
  fmt::PadAdapter pad(sink, state);
  ASSERT_TRUE(pad.write_str("a\nb").is_ok());
  // The previous write ended in the middle of a line, so "c" joins the "b" without an indent. The
  // empty line between the two newlines is indented like the others.
  ASSERT_TRUE(pad.write_str("c\n\nd").is_ok());
  ASSERT_TRUE(pad.write_str("").is_ok());
  EXPECT_EQ(sink.out, "    a\n    bc\n    \n    d");
  // The last text written was "d", with no newline after it, and the empty write did not change
  // that.
  EXPECT_FALSE(state.at_line_start);
}

TEST(DebugBuilders, TheFirstErrorIsKeptAndNothingFollowsIt) {
  // Covers every builder, with nested ones among the values, so that a failure can also strike
  // inside a value that is itself being built.
  const std::vector<zorv_test::Op> ops = {
      [](Formatter& f) { return foo_ab().fmt_debug(f); },
      [](Formatter& f) { return f.debug_struct("Foo").field("a", 1).finish_non_exhaustive(); },
      [](Formatter& f) { return f.debug_tuple("T").field(1).field(list12()).finish(); },
      [](Formatter& f) { return f.debug_tuple("").field(1).finish(); },
      [](Formatter& f) { return f.debug_list().entries(ONE_TWO).entry(foo_ab()).finish(); },
      [](Formatter& f) { return f.debug_set().entry(1).entry(2).finish(); },
      [](Formatter& f) { return f.debug_map().entry(1, foo_ab()).key(list12()).value(3).finish(); },
  };
  for (usize i = 0; i < ops.size(); ++i) {
    EXPECT_EQ(check_error_paths(ops[i]), "") << "plain, case " << i;
    Options alt;
    // The operations receive a formatter and not a format string, so the flag that '#' would set
    // is put in by hand to send them through the pretty layout.
    alt.flags = fmt::FLAG_ALTERNATE;
    EXPECT_EQ(check_error_paths(ops[i], alt), "") << "pretty, case " << i;
  }
}

TEST(DebugBuilders, ValuesAfterAnErrorAreNotFormatted) {
  int calls = 0;
  // Counts through a reference, so the increments are seen here even if the builder works on a
  // copy of the value.
  auto counted = dbg([&](Formatter& f) {
    ++calls;
    return f.write_str("v");
  });
  TestSink sink(1);  // the name goes out, the first field fails
  Formatter f(sink);
  // The name uses up the one write allowed. The text that opens the first field then fails, so its
  // value is never reached, and the kept error makes the later fields do nothing.
  fmt::Result r = f.debug_struct("S").field("a", counted).field("b", counted).field("c", counted).finish();
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sink.out, "S");
}

TEST(DebugBuilders, MapOrderIsNotCheckedOnceAnErrorIsKept) {
  TestSink sink(0);  // "{" already fails
  Formatter f(sink);
  // The same calls panic on a sink that works, as the death test below shows; here the kept error
  // comes first and is what finish() returns.
  EXPECT_TRUE(f.debug_map().key(1).key(2).finish().is_err());
  EXPECT_TRUE(f.debug_map().value(1).finish().is_err());
}

TEST(DebugBuildersDeathTest, MapEntriesMustAlternate) {
  // Takes any function type, since each lambda has its own, and gives each body a new sink without
  // a write limit, so that no earlier error hides the order check.
  auto run = [](auto body) {
    TestSink sink;
    Formatter f(sink);
    (void)body(f);
  };
  EXPECT_DEATH(run([](Formatter& f) { return f.debug_map().key(1).key(2).finish(); }),
               re("panicked at 'attempted to begin a new map entry without completing the previous one', "
                  "zorv/core/fmt/builders:"));
  EXPECT_DEATH(run([](Formatter& f) { return f.debug_map().value(1).finish(); }),
               re("panicked at 'attempted to format a map value before its key', zorv/core/fmt/builders:"));
  // entry() completes its pair, so the value after it has no key waiting and counts as misplaced.
  EXPECT_DEATH(run([](Formatter& f) { return f.debug_map().entry(1, 2).value(3).finish(); }),
               re("panicked at 'attempted to format a map value before its key'"));
  // A key left without a value is noticed only when the map is finished, as a value could still
  // have followed until then.
  EXPECT_DEATH(run([](Formatter& f) { return f.debug_map().key(1).finish(); }),
               re("panicked at 'attempted to finish a map with a partial entry', zorv/core/fmt/builders:"));
}

}  // namespace
