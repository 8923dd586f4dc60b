// Panics seen from outside: the report, the exit status or signal, which
// destructors ran, and the fatal errors of panics that C++ code mishandles. Each test
// runs tests/programs/panic_unwind.cpp in one mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <regex>

#include "harness.hpp"

using harness::run_program;

namespace {

// Holds no regex metacharacters, so the tests can splice it unescaped into patterns and compare it
// literally. It has no `$` either, which std::regex_replace would expand when this is the
// replacement text.
const std::string NOTE = "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n";
// `text` without its printed backtraces: the "stack backtrace:" lines, the frame
// lines (numbered or indented) and the closing note. (Those lines are checked by
// tests/programs/run/backtrace_test.cpp.)
std::string without_backtraces(const std::string& text) {
  // Goes line by line and copies the lines it doesn't recognise, newline included. The "run with"
  // note is not among the dropped lines, so callers can still check whether it was printed.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline ends at the end of the text, so it is kept too and the loop
    // terminates.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    size_t digits = line.find_first_not_of(' ');
    // At least one leading space is needed: "   4: name" counts as a numbered frame, while a line
    // with a digit in its first column is kept. The cast avoids undefined behaviour in isdigit for
    // bytes above 127.
    bool numbered = digits != std::string::npos && digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits]));
    // rfind with position 0 only looks at the start of the line, which makes it a prefix test.
    bool frame_line = line.rfind("stack backtrace:", 0) == 0 || line.rfind("      ", 0) == 0 || numbered ||
                      line.rfind("note: Some details are omitted", 0) == 0;
    if (!frame_line) out += line;
    pos = end;
  }
  return out;
}

// The report line of a panic in the test program.
std::string report(const std::string& msg) {
  // Returns a regex, not plain text: `msg` goes in unescaped, so a message with parentheses or
  // dots must be escaped by the caller. `[^\n]*` allows a directory prefix but cannot run into the
  // next line, and line and column stay open so that edits to the program don't break the tests.
  return "thread 'main' panicked at '" + msg + "', [^\\n]*tests/programs/panic_unwind:[0-9]+:[0-9]+\\n";
}

// The whole text has to match, so an extra, missing or reordered line fails the test.
bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

}  // namespace

TEST(PanicReport, PanicInMainReportsUnwindsAndExitsWith101) {
  auto r = run_program("panic_unwind", {.args = {"literal"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // The report comes first, then the frames are left (their destructors run once).
  EXPECT_TRUE(matches(r.err, report("boom") + NOTE + "drop main\n")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(PanicReport, APayloadThatIsNoStringIsBoxAny) {
  auto r = run_program("panic_unwind", {.args = {"box-any"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  EXPECT_TRUE(matches(r.err, report("Box<Any>") + NOTE)) << r.err;
}

// `@` in the body marks where the note may appear: after the first report and nowhere else. Later
// panics in the same process must not repeat it.
TEST(PanicReport, TheNoteIsPrintedOncePerProcessWhileBacktracesAreOff) {
  const std::string body = report("caught 0") + "@is_err true panicking false\n" + report("caught 1") +
                           "is_err true panicking false\n" + report("last");
  struct Case {
    std::vector<std::string> env;
    // Only an unset variable and "0" mean off. "ZORV_BACKTRACE=" with nothing after the sign turns
    // backtraces on, just as "1" and "full" do.
    bool note;
  } cases[] = {{{}, true}, {{"ZORV_BACKTRACE=0"}, true}, {{"ZORV_BACKTRACE=1"}, false},
               {{"ZORV_BACKTRACE="}, false}, {{"ZORV_BACKTRACE=full"}, false}};
  for (const Case& c : cases) {
    // The harness removes inherited ZORV_* variables, so the first case really runs with the
    // variable unset, whatever the developer's shell holds.
    auto r = run_program("panic_unwind", {.args = {"note-once"}, .env = c.env});
    std::string what = c.env.empty() ? "unset" : c.env[0];
    EXPECT_EQ(r.exit_code(), 101) << what << ": " << r.describe();
    std::string expected = std::regex_replace(body, std::regex("@"), c.note ? NOTE : "");
    // With backtraces on, each report is followed by one.
    EXPECT_EQ(r.err.find("stack backtrace:\n") != std::string::npos, !c.note) << what << ":\n" << r.err;
    EXPECT_TRUE(matches(without_backtraces(r.err), expected)) << what << ":\n" << r.err;
  }
}

// The payload survives being caught and raised again, and the process still ends with 101. A
// second report would add a line and break the full match.
TEST(PanicCatch, AResumedPayloadUnwindsAgainWithoutASecondReport) {
  auto r = run_program("panic_unwind", {.args = {"resume"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  EXPECT_TRUE(matches(r.err, report("from deep") + NOTE +
                                 "drop inner\n"
                                 "caught, panicking false\n"
                                 "String: from deep\n"))
      << r.err;
}

// The text is compared exactly, so these caught panics must not print reports. "payload dropped"
// has to come once, after the second catch, which shows that the first catch did not destroy the
// payload.
TEST(PanicCatch, PayloadKindsAndAPayloadCaughtTwiceIsDroppedOnce) {
  auto r = run_program("panic_unwind", {.args = {"payloads"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.err,
            "Str: literal\n"
            "String: formatted 7\n"
            "int: 42\n"
            "other\n"
            "ok 5\n"
            "first caught\n"
            "second caught, is Token true\n"
            "payload dropped\n");
}

TEST(PanicCatch, TheShutdownCleanupRunsBeforeThePayloadIsDestroyed) {
  auto r = run_program("panic_unwind", {.args = {"cleanup-order"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  EXPECT_TRUE(matches(r.err, report("Box<Any>") + NOTE + "cleanup\npayload dropped\n")) << r.err;
}

TEST(PanicTraps, APanicDuringUnwindingEndsInAnIllegalInstruction) {
  auto r = run_program("panic_unwind", {.args = {"double"}});
  // signal() gives 0 for a process that exited, so this also rules out a normal exit with 101.
  EXPECT_EQ(r.signal(), SIGILL) << r.describe();
  // The nested panic is reported too (with a full backtrace, so no note).
  EXPECT_NE(r.err.find("stack backtrace:\n"), std::string::npos) << r.err;
  EXPECT_TRUE(matches(without_backtraces(r.err), report("first") + NOTE + report("second") +
                                                     "thread panicked while panicking. aborting.\n"))
      << r.err;
}

// Neither the first panic nor the one inside the hook gets a "panicked at" line: the exact
// comparison leaves room for the trap message alone.
TEST(PanicTraps, AHookThatPanicsTrapsWithoutRunningAgain) {
  auto r = run_program("panic_unwind", {.args = {"hook-panics"}});
  EXPECT_EQ(r.signal(), SIGILL) << r.describe();
  EXPECT_EQ(r.err, "thread panicked while processing panic. aborting.\n");
}

TEST(PanicHook, SetHookFromAHookPanics) {
  auto r = run_program("panic_unwind", {.args = {"set-hook-in-hook"}});
  EXPECT_EQ(r.signal(), SIGILL) << r.describe();
  // The location lies in the library, not in the test program, so report() cannot build this
  // pattern. The nested report brings a backtrace, which is filtered out first.
  EXPECT_TRUE(matches(without_backtraces(r.err),
                      "thread 'main' panicked at 'cannot modify the panic hook from a panicking thread', "
                      "zorv/std/panicking:[0-9]+:[0-9]+\n"
                      "thread panicked while panicking. aborting.\n"))
      << r.err;
}

TEST(PanicHook, TakeHookWithoutACustomHookGivesTheDefaultReport) {
  auto r = run_program("panic_unwind", {.args = {"take-hook"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // The custom line comes first and the default report, with its note, follows for the same panic:
  // the message appears twice though only one panic happened.
  EXPECT_TRUE(matches(r.err, "custom: panicked at 'via custom', [^\\n]*tests/programs/panic_unwind:[0-9]+:[0-9]+\\n" +
                                 report("via custom") + NOTE))
      << r.err;
}

TEST(PanicInterop, ACatchAllThatSwallowsAPanicEndsTheProcess) {
  auto r = run_program("panic_unwind", {.args = {"catch-all"}});
  EXPECT_EQ(r.signal(), SIGABRT) << r.describe();
  // The fatal error follows "swallowed", so the C++ handler's body runs first and the process is
  // ended afterwards.
  EXPECT_TRUE(matches(r.err, report("from deep") + NOTE +
                                 "drop inner\n"
                                 "swallowed\n"
                                 "fatal runtime error: Zorv panics must be rethrown\n"))
      << r.err;
}

// Contrast with the swallowing handler: after a rethrow the panic goes on as if never caught, with
// no new report and the usual status 101.
TEST(PanicInterop, ACatchAllThatRethrowsPassesThePanicOn) {
  auto r = run_program("panic_unwind", {.args = {"catch-rethrow"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  EXPECT_TRUE(matches(r.err, report("from deep") + NOTE + "drop inner\nrethrowing\n")) << r.err;
}

TEST(PanicInterop, ACppExceptionAtACatchPointEndsTheProcess) {
  auto r = run_program("panic_unwind", {.args = {"foreign"}});
  EXPECT_EQ(r.signal(), SIGABRT) << r.describe();
  // "drop thrower" comes before the fatal error, so the stack is unwound up to the catch point
  // before the process aborts. No panic report appears, because the exception never was a panic.
  EXPECT_EQ(r.err, "drop thrower\nfatal runtime error: Zorv cannot catch foreign exceptions\n");
}
