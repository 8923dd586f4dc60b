// The texts of the assertion, unwrap and unreachable panics, and the caller
// locations they report, as the report shows them. With no catch point on the stack
// a panic ends the process after its report: these are death tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/core/fmt/test_sink.hpp"
#include "zorv/core/panic/panic.hpp"

namespace {

using namespace zorv;
using zorv_test::re;

int one() { return 1; }  // keeps the compiler from folding the conditions

// The panicking statement is wrapped in a function so that building the table does not run it; it
// runs only inside EXPECT_DEATH.
struct Case {
  std::function<void()> fn;
  const char* message;
};

TEST(PanicMessagesDeathTest, Assertions) {
  // A custom message replaces the text of ZORV_ASSERT but is appended after the operands for
  // ZORV_ASSERT_EQ and ZORV_ASSERT_NE. Operands appear in Debug form, so the newline in "a\n"
  // shows as an escape.
  const Case cases[] = {
      {[] { ZORV_ASSERT(one() + 1 == 3); }, "assertion failed: one() + 1 == 3"},
      {[] { ZORV_ASSERT(one() == 3, "one was {}, not {}", one(), 3); }, "one was 1, not 3"},
      {[] { ZORV_ASSERT_EQ(one(), 2); }, "assertion failed: `(left == right)`\n  left: `1`,\n right: `2`"},
      {[] { ZORV_ASSERT_EQ(one(), 2, "context {}", 9); },
       "assertion failed: `(left == right)`\n  left: `1`,\n right: `2`: context 9"},
      {[] { ZORV_ASSERT_NE(one(), 1); }, "assertion failed: `(left != right)`\n  left: `1`,\n right: `1`"},
      {[] { ZORV_ASSERT_NE(one(), 1, "same"); },
       "assertion failed: `(left != right)`\n  left: `1`,\n right: `1`: same"},
      {[] { ZORV_ASSERT_EQ(Str("a\n"), Str("b")); },
       "assertion failed: `(left == right)`\n  left: `\"a\\n\"`,\n right: `\"b\"`"},
      {[] { ZORV_ASSERT_EQ(Option<int>(Some(one())), Option<int>(None)); },
       "assertion failed: `(left == right)`\n  left: `Some(1)`,\n right: `None`"},
  };
  // The closing quote and comma make the message match up to its end, so extra text after it fails
  // the test.
  for (const Case& c : cases) EXPECT_DEATH(c.fn(), re(std::string("panicked at '") + c.message + "', ")) << c.message;
}

TEST(PanicMessagesDeathTest, UnwrapsAndUnreachable) {
  // Result::unwrap adds the error in Debug form, which puts quotes around "boom". Result::expect
  // joins its message and the error with a colon, while Option::expect has no error to add.
  const Case cases[] = {
      {[] { (void)Option<int>().unwrap(); }, "called `Option::unwrap()` on a `None` value"},
      {[] { (void)Option<int>().expect("a value was needed"); }, "a value was needed"},
      {[] { (void)zorv::Result<int, fmt::Error>(Err(fmt::Error{})).unwrap(); },
       "called `Result::unwrap()` on an `Err` value: Error"},
      {[] { (void)zorv::Result<int, Str>(Err(Str("boom"))).unwrap(); },
       "called `Result::unwrap()` on an `Err` value: \"boom\""},
      {[] { (void)zorv::Result<int, Option<int>>(Err(Option<int>(Some(2)))).unwrap(); },
       "called `Result::unwrap()` on an `Err` value: Some(2)"},
      {[] { (void)zorv::Result<int, fmt::Error>(Err(fmt::Error{})).expect("while reading"); },
       "while reading: Error"},
      {[] { ZORV_UNREACHABLE(); }, "internal error: entered unreachable code"},
      {[] { ZORV_UNREACHABLE("state {}", one()); }, "internal error: entered unreachable code: state 1"},
      {[] { ZORV_PANIC(); }, "explicit panic"},
      {[] { ZORV_PANIC("boom {}{}", one(), "!"); }, "boom 1!"},
      {[] {
         // The index is 1 + 4 = 5 on a slice of 3, computed through one() so that it is not a
         // constant.
         int a[3] = {1, 2, 3};
         (void)Slice<int>(a)[usize(one() + 4)];
       },
       "index out of bounds: the len is 3 but the index is 5"},
  };
  for (const Case& c : cases) EXPECT_DEATH(c.fn(), re(std::string("panicked at '") + c.message + "', ")) << c.message;
}

// Panic sites whose reported line is known.
void assert_here() { ZORV_ASSERT(one() == 2); }
constexpr int ASSERT_LINE = __LINE__ - 1;
// Each function must stay on one line with its constant directly below, since `__LINE__ - 1` means
// the line above the constant. Even a comment between the two would make the expected number
// wrong. The report must name this line, where unwrap is called, not a line inside unwrap.
void unwrap_here() { (void)Option<int>().unwrap(); }
constexpr int UNWRAP_LINE = __LINE__ - 1;
void result_unwrap_here() { (void)zorv::Result<int, fmt::Error>(Err(fmt::Error{})).unwrap(); }
constexpr int RESULT_UNWRAP_LINE = __LINE__ - 1;
void assert_eq_here() { ZORV_ASSERT_EQ(one(), 0); }
constexpr int ASSERT_EQ_LINE = __LINE__ - 1;
void formatted_here() { ZORV_PANIC("at {}", one()); }
constexpr int FORMATTED_LINE = __LINE__ - 1;

TEST(PanicMessagesDeathTest, ReportTheCallersLocation) {
  const std::pair<void (*)(), int> cases[] = {
      {&assert_here, ASSERT_LINE},
      {&unwrap_here, UNWRAP_LINE},
      {&result_unwrap_here, RESULT_UNWRAP_LINE},
      {&assert_eq_here, ASSERT_EQ_LINE},
      {&formatted_here, FORMATTED_LINE},
  };
  for (const auto& [fn, line] : cases) {
    // Any directory prefix without spaces and any column are accepted, but the file and line must
    // match. The file name appears without its extension in the reported location.
    EXPECT_DEATH(fn(), "', [^ ]*tests/core/panic/panic_test:" + std::to_string(line) + ":[0-9]+\n")
        << "line " << line;
  }
}

TEST(PanicMessagesDeathTest, FirstReportCarriesTheBacktraceNote) {
  // The death test runs the statement in a child process, so this is the first panic reported
  // there. The note must follow directly on the line after the message; thread name and location
  // are left open.
  EXPECT_DEATH(ZORV_PANIC("first"),
               "thread '[^']*' panicked at 'first', [^\n]*\n" +
                   re("note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace"));
}

}  // namespace
