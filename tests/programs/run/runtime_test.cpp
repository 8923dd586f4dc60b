// The runtime's start-up, shutdown and standard streams, seen from outside: each
// test runs a program from tests/programs/ and checks its output and how it ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "harness.hpp"

using harness::Options;
using harness::run_program;

namespace {

// Under AddressSanitizer, a huge allocation must fail with null (as malloc does)
// instead of ending in a sanitizer report.
std::string asan_options_null_on_failure() {
  // The harness replaces an inherited variable of the same name, so the old value has to be
  // carried over or the developer's own options would be lost. With "a=1" set, the result is
  // "ASAN_OPTIONS=a=1:allocator_may_return_null=1"; the new option stands last so that it wins
  // over an earlier setting.
  const char* old = getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (old ? std::string(old) + ":" : "") + "allocator_may_return_null=1";
}

// Standard error without AddressSanitizer's own note about the refused request.
std::string without_sanitizer_notes(const std::string& err) {
  // Removes the whole line with its newline, so the rest can be compared exactly. Without the
  // sanitizer nothing matches and the text comes back unchanged.
  return std::regex_replace(err, std::regex("==[0-9]+==WARNING: AddressSanitizer failed to allocate[^\n]*\n"), "");
}

// A plain pointer, so joining it to a string literal needs a std::string on one side. It contains
// no regex metacharacters and can stand in a pattern as it is.
const char* const NOTE = "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace

TEST(ExitStatus, MainsStatusIsTheProcessStatus) {
  struct Case {
    const char* arg;
    // A parent sees only the low eight bits of the status: -3 becomes 256 - 3 = 253, and 256
    // becomes 0.
    int expected;
  } cases[] = {{"0", 0}, {"3", 3}, {"255", 255}, {"-1", 255}, {"-3", 253}, {"256", 0}};
  for (const Case& c : cases) {
    auto r = run_program("exit_status", {.args = {c.arg}});
    EXPECT_EQ(r.exit_code(), c.expected) << "status " << c.arg << ": " << r.describe();
    EXPECT_EQ(r.err, "");
  }
}

// The -5 is read inside the process, from the entry function's return value, because the exit
// status could not show a negative number. The program calls for cleanup a second time, and the
// count of 1 shows that this does not run the callable again.
TEST(ExitStatus, RuntimeEntryReturnsStatusSignExtendedAndCleanupRunsOnce) {
  auto r = run_program("lang_start_direct");
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out,
            "lang_start_internal returned -5\n"
            "second cleanup returned; at-exit callable ran 1 time(s)\n"
            "push after cleanup refused: yes\n");
}

TEST(ExitStatus, ResultMainPrintsTheErrorAndExitsWithOne) {
  auto err = run_program("result_main");
  EXPECT_EQ(err.exit_code(), 1) << err.describe();
  EXPECT_EQ(err.err, "Error: ParseError { code: 42 }\n");
  EXPECT_EQ(err.out, "");

  auto ok = run_program("result_main", {.args = {"ok"}});
  EXPECT_EQ(ok.exit_code(), 0) << ok.describe();
  EXPECT_EQ(ok.err, "");
}

// A callable pushed while the queue runs is kept for the next pass instead of joining the current
// one, which is why E can come out after F.
TEST(AtExit, RunsInPushOrderAndLaterPushesInTheNextPass) {
  auto r = run_program("at_exit", {.args = {"order"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "main\nA\nB\nC\nD\nF\nE\n");
}

TEST(AtExit, TheEleventhLinkOfAChainIsRefusedAndDestroyedUnrun) {
  auto r = run_program("at_exit", {.args = {"chain"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  std::string expected;
  // Ten links run; the eleventh is the first to be refused. Its "destroyed unrun" line precedes
  // "refused", so the callable is already gone when the push reports failure.
  for (int i = 1; i <= 10; ++i) expected += "link " + std::to_string(i) + "\n";
  expected += "link 11 destroyed unrun\nlink 11 refused\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(AtExit, ProcessExitRunsTheQueueButNoDestructors) {
  auto r = run_program("at_exit", {.args = {"exit"}});
  EXPECT_EQ(r.exit_code(), 7) << r.describe();
  EXPECT_EQ(r.out, "at-exit ran\n");
}

TEST(AtExit, ProcessExitFromAnAtExitCallableExitsInsteadOfWaitingForItself) {
  auto r = run_program("at_exit", {.args = {"exit-in-callable"}});
  // If exit waited for the cleanup it was called from, the child would hang until the harness
  // killed it after 30 seconds. Checking the flag gives that failure its own message.
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code(), 9) << r.describe();
  EXPECT_EQ(r.out, "first callable exits\n");
}

TEST(AtExit, APanickingMainRunsTheQueueBeforeExitingWith101) {
  auto r = run_program("at_exit", {.args = {"panic"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // The order of these two lines proves that the queue runs after the panic. The report goes to
  // the other pipe, so its position relative to them cannot be checked.
  EXPECT_EQ(r.out, "main panics\nat-exit ran after the panic\n");
  EXPECT_TRUE(std::regex_match(r.err, std::regex("thread 'main' panicked at 'main gives up', .*tests/programs/at_exit:[0-9]+:[0-9]+\n" +
                                                 std::string(NOTE))))
      << r.err;
}

// The 3 arguments are the program path, the mode and "extra". Both ways out of main must leave the
// same state behind: no arguments, and a queue that refuses new callables.
TEST(AtExit, AfterCleanupArgumentsAreGoneAndTheQueueIsClosed) {
  for (const char* mode : {"after-return", "after-exit"}) {
    auto r = run_program("at_exit", {.args = {mode, "extra"}});
    EXPECT_EQ(r.exit_code(), 0) << mode << ": " << r.describe();
    EXPECT_EQ(r.out, "main: args 3\nexit handler: args 0\nexit handler: at_exit refused true\n") << mode;
  }
}

TEST(StandardStreams, ClosedDescriptorsBecomeDevNullBeforeMain) {
  // With all three descriptors closed the child has no way to print, so the result travels in the
  // exit status: a mask with bit n set when descriptor n is not /dev/null.
  auto closed = run_program("stdio", {.args = {"std-fds"}, .close_fds = {0, 1, 2}});
  EXPECT_EQ(closed.exit_code(), 0) << "mask of descriptors that are not /dev/null\n" << closed.describe();

  // Only the closed one is replaced: 1 is /dev/null, 2 is still the pipe, and the
  // line printed to standard output went nowhere.
  auto one = run_program("stdio", {.args = {"std-fds"}, .close_fds = {1}});
  // 4 is bit 2 alone: standard error is still a pipe. Descriptor 0 adds nothing, because the
  // harness already gives the child /dev/null there.
  EXPECT_EQ(one.exit_code(), 4) << one.describe();
  EXPECT_EQ(one.err, "");

  auto open = run_program("stdio", {.args = {"std-fds"}});
  // 6 = 2 + 4: standard output and standard error are both still the harness's pipes.
  EXPECT_EQ(open.exit_code(), 6) << open.describe();
  EXPECT_EQ(open.out, "to standard output\n");
}

// The harness resets SIGPIPE to its default action before exec, so surviving the write shows that
// the child itself changed it at start-up. Otherwise the first write would kill the process and
// exit_code() would give -1.
TEST(StandardStreams, WriteToAPipeWithoutReaderFailsWithEpipeInsteadOfSigpipe) {
  auto r = run_program("stdio", {.args = {"epipe"}, .stdout_reader_gone = true});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // Searches from the start but leaves the end open, because the backtrace note follows the
  // report.
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("^raw write: -1 EPIPE\n"
                        "thread 'main' panicked at 'failed printing to stdout: Broken pipe \\(os error 32\\)', "
                        "zorv/std/io/stdio:[0-9]+:[0-9]+\n")))
      << r.err;
  EXPECT_EQ(r.err.find("not reached"), std::string::npos);
}

TEST(StandardStreams, PrintingToAClosedDescriptorSucceeds) {
  auto r = run_program("stdio", {.args = {"ebadf"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "");
  // This line shows that the program went on after printing to the closed descriptor, where a
  // broken pipe would have made the print panic.
  EXPECT_EQ(r.err, "still here\n");
}

TEST(Args, CountsDebugFormAndBothEnds) {
  auto r = run_program("args", {.args = {"list", "a", "b c", "\xc3\xa9", "\"q\"", "z"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  std::string path = harness::program_path("args");
  // The length is 7 because the program path counts besides the six arguments given. By the time
  // "a" is taken from the front, the path and "list" are gone too, which leaves 4. Taking from
  // both ends then shrinks the same range until it is empty. The accented letter is printed as it
  // is, while quotes are escaped.
  EXPECT_EQ(r.out, "len 7 hint (7, 7)\n"
                   "Args { inner: [\"" + path + "\", \"list\", \"a\", \"b c\", \"\xc3\xa9\", \"\\\"q\\\"\", \"z\"] }\n"
                   "front \"a\" left 4\n"
                   "back \"z\" left 3\n"
                   "front \"b c\" left 2\n"
                   "back \"\\\"q\\\"\" left 1\n"
                   "front \"\xc3\xa9\" left 0\n"
                   "true true\n");
}

TEST(Args, AVectorShortenedInPlaceEndsAtItsNullEntry) {
  auto r = run_program("argv_edit", {.args = {"kept", "dropped", "also dropped"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // Four entries were passed to exec, the path included, yet one is reported: the entries are
  // counted up to the null pointer, not taken from the original argument count.
  EXPECT_EQ(r.out, "1 ArgsOs { inner: [\"kept\"] }\n");
}

TEST(Args, ArgsOsYieldsNonUtf8BytesUnchanged) {
  // The literal is split after \xff because `b` is a hex digit and would otherwise be read as part
  // of the escape. The last argument is the start of a three-byte UTF-8 sequence that breaks off
  // after two bytes.
  auto r = run_program("args", {.args = {"os", "a\xff" "b", "\xe2\x82"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  std::string path = harness::program_path("args");
  EXPECT_EQ(r.out, "\"" + path + "\"\n\"os\"\n\"a\\xFFb\"\n\"\\xE2\\x82\"\n");
}

TEST(Args, ArgsPanicsOnAnArgumentThatIsNotUtf8) {
  struct Case {
    const char* mode;
    const char* printed_before;
  } cases[] = {{"text", "prog\ntext\n"}, {"text-back", "last\n"}};
  for (const Case& c : cases) {
    auto r = run_program("args", {.args = {c.mode, "\xff\xfe", "last"}});
    EXPECT_EQ(r.exit_code(), 101) << c.mode << ": " << r.describe();
    // The message holds a literal backslash before each xFF and xFE, so it is escaped once for the
    // regex and again for the C++ literal. The location is in the library, where the failed unwrap
    // happens.
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("thread 'main' panicked at 'called `Result::unwrap\\(\\)` on an `Err` value: "
                          "\"\\\\xFF\\\\xFE\"', zorv/std/env:[0-9]+:[0-9]+\n" + std::string(NOTE))))
        << c.mode << ": " << r.err;
    // Lines before the bad argument went out (the program path is replaced here).
    std::string out = r.out;
    std::string path = harness::program_path("args");
    // Only a path at the very start is replaced. The backward run never gets as far as the path,
    // so its output stays untouched.
    if (out.compare(0, path.size(), path) == 0) out.replace(0, path.size(), "prog");
    EXPECT_EQ(out, c.printed_before) << c.mode;
  }
}

TEST(Args, NextAndNextBackPanicAtDifferentLibrarySites) {
  auto front = run_program("args", {.args = {"text", "\xff"}});
  auto back = run_program("args", {.args = {"text-back", "\xff"}});
  // These results hold iterators into the searched strings, so `front` and `back` must outlive
  // them. Searching a temporary string would leave them dangling.
  std::smatch a, b;
  std::regex loc("zorv/std/env:[0-9]+:[0-9]+");
  ASSERT_TRUE(std::regex_search(front.err, a, loc)) << front.err;
  ASSERT_TRUE(std::regex_search(back.err, b, loc)) << back.err;
  // Only the difference matters. The exact lines are left open so that edits to the library don't
  // break the test.
  EXPECT_NE(a.str(), b.str());
}

TEST(AllocationFailure, DefaultHookPrintsTheLineAndAbortsWithoutCleanup) {
  auto r = run_program("oom", {.args = {"default"}, .env = {asan_options_null_on_failure()}});
  EXPECT_EQ(r.signal(), SIGABRT) << r.describe();
  // The size is 2^62 bytes, more than any allocator can supply, so the failure doesn't depend on
  // how much memory the machine has.
  EXPECT_EQ(without_sanitizer_notes(r.err), "memory allocation of 4611686018427387904 bytes failed\n");
  EXPECT_EQ(r.out, "");
}

// The custom hook takes the place of the default message, and its returning does not save the
// process: the abort follows anyway. The size here is 2^61.
TEST(AllocationFailure, CustomHookIsCalledOnceWithTheLayoutThenAborts) {
  auto r = run_program("oom", {.args = {"hook"}, .env = {asan_options_null_on_failure()}});
  EXPECT_EQ(r.signal(), SIGABRT) << r.describe();
  EXPECT_EQ(without_sanitizer_notes(r.err), "hook call 1: size 2305843009213693952 align 32\n");
  EXPECT_EQ(r.out, "");
}

TEST(Panic, ReportNamesTheMainThread) {
  auto r = run_program("panic_main");
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // The trailing note is expected because the harness strips ZORV_BACKTRACE from the child's
  // environment. With backtraces on, a trace would stand there instead.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("thread 'main' panicked at 'boom 7', [^\n]*tests/programs/panic_main:[0-9]+:[0-9]+\n" +
                        std::string(NOTE))))
      << r.err;
}

// No catch point on a thread the runtime did not start: the raise finds no handler
// and the process aborts.
TEST(Panic, AThreadTheRuntimeDidNotStartIsNotMain) {
  auto r = run_program("panic_main", {.args = {"thread"}});
  EXPECT_EQ(r.signal(), SIGABRT) << r.describe();
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("thread '<unnamed>' panicked at 'boom in a thread', [^\n]*tests/programs/panic_main:[0-9]+:[0-9]+\n" +
                        std::string(NOTE) + "fatal runtime error: failed to initiate panic, error 5\n")))
      << r.err;
}

TEST(Threads, MainIsNamedAndTheStackDefaultComesFromTheEnvironment) {
  struct Case {
    const char* env;  // ZORV_MIN_STACK, or null for unset
    // 2097152 is 2 MiB (2 * 1024 * 1024), the fallback. A value that is not a plain number, has a
    // leading space or doesn't fit falls back to it without an error, while a small but valid 4096
    // is taken as it is.
    const char* min_stack;
  } cases[] = {{nullptr, "2097152"}, {"4096", "4096"}, {"abc", "2097152"}, {" 4096", "2097152"},
               {"", "2097152"},      {"99999999999999999999999", "2097152"}};
  for (const Case& c : cases) {
    Options opt;
    // For a null `env` nothing is added, and since the harness drops inherited ZORV_* variables,
    // the child then sees none.
    if (c.env) opt.env.push_back(std::string("ZORV_MIN_STACK=") + c.env);
    auto r = run_program("threads", opt);
    EXPECT_EQ(r.exit_code(), 0) << r.describe();
    // The main thread's handle is the first one made: id 1.
    EXPECT_EQ(r.out, std::string("main: Some(\"main\") id 1\nspawned: None id 2\nmin_stack: ") + c.min_stack + "\n")
        << (c.env ? c.env : "(unset)");
  }
}

TEST(BufferedStdout, WhatIsBufferedIsWrittenAtExitUnlessAnotherThreadHoldsTheLock) {
  auto r = run_program("streams", {.args = {"tail"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "no newline at the end");
  r = run_program("streams", {.args = {"exit-tail"}});
  EXPECT_EQ(r.exit_code(), 3) << r.describe();
  EXPECT_EQ(r.out, "left by exit");
  // Shutdown must not wait for the holder: the buffered text is given up.
  r = run_program("streams", {.args = {"held-lock"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // A shutdown that waited for the lock would hang until the harness's 30-second limit, so this
  // tells a deadlock apart from a wrong status.
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "");
}

TEST(BufferedStdout, ALineGoesOutWhenItsNewlineIsPrintedAndTheRestWaits) {
  auto r = run_program("streams", {.args = {"lines"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // The child reports on standard error what had reached its standard output after each step. "a"
  // is held back, the newline after "b" sends "ab\n" in one go, and "c" waits for the explicit
  // flush.
  EXPECT_EQ(r.err, "after a: \"\"\nafter b: \"ab\\n\"\nafter flush: \"c\"\n");
}

TEST(BufferedStdout, LinesFromManyThreadsNeverInterleave) {
  auto r = run_program("streams", {.args = {"threads"}});
  ASSERT_EQ(r.exit_code(), 0) << r.describe();
  // Each line ends in exactly 100 dashes, so text from another thread anywhere inside it breaks
  // the full match.
  std::regex line("thread [0-7] line [0-9]+ -{100}");
  size_t count = 0, start = 0;
  // `start` moves past each newline and ends just behind the last one. The assertion inside stops
  // at the first bad line, so a broken run doesn't print thousands of failures.
  for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1, ++count)
    ASSERT_TRUE(std::regex_match(r.out.substr(start, nl - start), line)) << r.out.substr(start, nl - start);
  EXPECT_EQ(count, 8u * 2000u);
  // Holds only if the output ends with a newline, so a cut-off last line, which the loop never
  // looks at, is caught here.
  EXPECT_EQ(start, r.out.size());
}

TEST(BufferedStdout, BrokenPipeIsAnErrorForWriteAndAPanicForPrintln) {
  auto r = run_program("streams", {.args = {"epipe"}, .stdout_reader_gone = true});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // The same broken pipe shows up twice: the write hands it back as an error value, and then the
  // print, which has no way to return one, panics.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("^write: Some\\(BrokenPipe\\)\n"
                                                  "thread 'main' panicked at 'failed printing to stdout: Broken pipe "
                                                  "\\(os error 32\\)', zorv/std/io/stdio:[0-9]+:[0-9]+\n")))
      << r.err;
}

TEST(BufferedStdout, PrintingFromInsideAPrintedValueLandsInPlace) {
  auto r = run_program("streams", {.args = {"nested"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // The outer print has already produced "<" when formatting the value prints "[inner]". The inner
  // print must neither block on the stream its own thread is using nor overtake the text before
  // it.
  EXPECT_EQ(r.out, "<[inner]value>\n");
}

TEST(BufferedStdout, TextFormattedBeforeAPanicInsideADisplayIsKept) {
  auto r = run_program("streams", {.args = {"panic-stdout"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // "before half" has no newline, so it was still in the line buffer when the panic struck.
  // Shutdown writes it out even though the process ends with 101.
  EXPECT_EQ(r.out, "first line\nbefore half");
}

TEST(UnbufferedStderr, EachPieceReachesTheDescriptorAsItIsFormatted) {
  // What a Display writes to descriptor 2 itself lands between the pieces.
  auto r = run_program("streams", {.args = {"raw-stderr"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // If the whole message were collected before writing, "[raw]" would come ahead of "before".
  EXPECT_EQ(r.err, "before [raw]value after 2\n");
  // A panic inside the formatting: its report comes after the text formatted first.
  r = run_program("streams", {.args = {"panic-stderr"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  // There is no newline between "before half" and the report, since nothing ends the interrupted
  // line.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("before halfthread 'main' panicked at 'inside Display', "
                                                 ".*tests/programs/streams:[0-9]+:[0-9]+\n" +
                                                 std::string(NOTE))))
      << r.err;
}

TEST(OutputCapture, PrintsGoToTheSinkAndANestedPrintToTheStream) {
  auto r = run_program("streams", {.args = {"capture"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // "[inner]" comes first because the nested print bypassed the sink and went straight to the
  // stream. The captured text is shown later, between the dashes, and lacks it.
  EXPECT_EQ(r.out, "[inner]---\ncaptured 1\nnested <value>\n--- same sink back: true\n");
}

TEST(Stdin, ReadsLinesFromAPipeAndFromAFile) {
  // Covers the line endings: "\r\n" is stripped as a whole, a blank line still counts as a line,
  // and the last one is returned although no newline ends it. Only then does a read give 0.
  const std::string text = "first\nsecond line\r\n\nlast without newline";
  const std::string expected = "1: first\n2: second line\n3: \n4: last without newline\nthen read_line gives 0\n";
  auto r = run_program("streams", {.args = {"echo"}, .stdin_data = text});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, expected);

  // mkstemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char path[] = "/tmp/zorv-stdin-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  r = run_program("streams", {.args = {"echo"}, .stdin_file = path});
  // By now the child has ended, as run_program waits for it, so the file can go. Removing it ahead
  // of the checks keeps a failed check from leaving it behind.
  unlink(path);
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, expected);

  // A closed standard input reads as empty.
  r = run_program("streams", {.args = {"echo"}, .close_fds = {0}});
  EXPECT_EQ(r.out, "then read_line gives 0\n") << r.describe();
  r = run_program("streams", {.args = {"closed-stdin"}, .close_fds = {0}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "read_line 0, read_to_end 0\n");
}

TEST(Threads, ReportsOfThreadsPanickingAtOnceKeepTheirLinesWhole) {
  auto r = run_program("threads", {.args = {"many-panics"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "64 panicked\n");
  // `\1` demands that the number in the message equal the one in the thread's name, so a line put
  // together from two threads' reports fails even if each half looks right.
  std::regex report("thread 'worker-([0-9]+)' panicked at 'boom from thread \\1 -{80}', .*tests/programs/threads:[0-9]+:[0-9]+");
  size_t reports = 0, notes = 0, start = 0;
  for (size_t nl; (nl = r.err.find('\n', start)) != std::string::npos; start = nl + 1) {
    // The newline stays on the line because NOTE ends with one; it is cut off again for the report
    // pattern.
    std::string line = r.err.substr(start, nl - start + 1);
    if (line == NOTE) ++notes;
    else if (std::regex_match(line.substr(0, line.size() - 1), report)) ++reports;
    else ADD_FAILURE() << "cut line: " << line;
  }
  EXPECT_EQ(start, r.err.size());
  EXPECT_EQ(reports, 64u);
  // Even when 64 threads panic at once, only one of them may print the note.
  EXPECT_EQ(notes, 1u);
}

TEST(Threads, APanicEndsOnlyItsThreadAndJoinGivesThePayload) {
  auto r = run_program("threads", {.args = {"panics"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // join hands the payload back to main, which finishes normally with status 0, and a panic on
  // another thread doesn't mark main as panicking.
  EXPECT_EQ(r.out, "named: \"boom 1\"\nunnamed: \"plain\"\nmain still panicking: false\n");
  // The note follows the first report only, because it is printed once per process and not once
  // per thread.
  EXPECT_TRUE(std::regex_match(r.err, std::regex("thread 'worker' panicked at 'boom 1', .*tests/programs/threads:[0-9]+:[0-9]+\n"
                                                 "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n"
                                                 "thread '<unnamed>' panicked at 'plain', .*tests/programs/threads:[0-9]+:[0-9]+\n")))
      << r.err;
}
