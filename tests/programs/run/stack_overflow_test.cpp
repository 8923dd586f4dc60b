// Stack overflows and other faults seen from outside: the overflow report and
// SIGABRT on the main thread and on spawned threads, ordinary faults left to kill
// the process, a program's own handler kept, and the alternate signal stacks. The
// program is tests/programs/backtrace.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "harness.hpp"

using harness::run_program;

namespace {
// The sanitizers install SIGSEGV handlers of their own (and report overflows
// themselves), so the library steps aside there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
}  // namespace

TEST(StackOverflow, RecursionIsReportedWithTheThreadsNameAndAborts) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizer handles SIGSEGV";
  struct Case {
    const char* mode;
    const char* name;
  } cases[] = {{"overflow", "main"}, {"overflow-named", "deep"}, {"overflow-unnamed", "<unknown>"}};
  for (const Case& c : cases) {
    auto r = run_program("backtrace", {.args = {c.mode}});
    EXPECT_EQ(r.signal(), SIGABRT) << c.mode << "\n" << r.describe();
    EXPECT_EQ(r.err, std::string("\nthread '") + c.name + "' has overflowed its stack\n"
                                                           "fatal runtime error: stack overflow\n")
        << c.mode;
    EXPECT_EQ(r.out, "");
  }
}

TEST(StackOverflow, OtherFaultsKillWithTheirSignalAndNoReport) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizer handles SIGSEGV";
  auto r = run_program("backtrace", {.args = {"null"}});
  EXPECT_EQ(r.signal(), SIGSEGV) << r.describe();
  EXPECT_EQ(r.err, "");
}

TEST(StackOverflow, AHandlerInstalledBeforeStartUpIsKept) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizer handles SIGSEGV";
  auto r = run_program("backtrace", {.args = {"null"}, .env = {"BT_OWN_HANDLER=1"}});
  EXPECT_EQ(r.exit_code(), 42) << r.describe();
  EXPECT_EQ(r.err, "own handler\n");
  // Neither signal is the library's, so no thread gets an alternate stack.
  auto a = run_program("backtrace", {.args = {"altstack"}, .env = {"BT_OWN_HANDLER=1"}});
  EXPECT_EQ(a.exit_code(), 0) << a.describe();
  EXPECT_TRUE(a.out.rfind("main: altstack off size 0\nspawned: altstack off size 0\n", 0) == 0) << a.out;
}

TEST(StackOverflow, EveryThreadHasAnAlternateStackUntilItEnds) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizer handles SIGSEGV";
  auto r = run_program("backtrace", {.args = {"altstack"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // The stacks are at least 8192 bytes (more where the processor's signal frame is
  // large); a spawned thread's is unmapped when it ends, the main thread's by the
  // shutdown cleanup.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("main: altstack on size ([0-9]+)\n"
                                                 "spawned: altstack on size \\1\n"
                                                 "spawned altstack mapped after join: false\n"
                                                 "after cleanup: altstack off, mapped no\n")))
      << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("size ([0-9]+)")));
  EXPECT_GE(std::stoul(m[1]), 8192u);
}
