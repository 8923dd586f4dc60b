// Range-for over the lines of standard input, fed through a pipe.
#include <gtest/gtest.h>

#include "harness.hpp"

using harness::run_program;

namespace {

// Runs the stdin_lines program as a child process with piped input and a mode argument, then
// compares its exit code and its whole standard output.
TEST(StdinLines, RangeForYieldsEachLineAndGoesOnAfterAnUnreadableOne) {
  struct {
    std::string input;
    std::string out;
  } cases[] = {
      {"", "0 items\n"},
      {"one\n", "1: one\n1 items\n"},
      {"a\r\n\nlast", "1: a\n2: \n3: last\n3 items\n"},
      {"ok\n\xFF\xFE\nafter\n", "1: ok\n2: error InvalidData\n3: after\n3 items\n"},
  };
  for (const auto& c : cases) {
    auto r = run_program("stdin_lines", {.args = {"all"}, .stdin_data = c.input});
    EXPECT_EQ(r.exit_code(), 0) << r.describe();
    EXPECT_EQ(r.out, c.out) << r.describe();
  }
}

TEST(StdinLines, LeavingTheLoopEarlyReleasesTheLockAndKeepsTheRest) {
  auto r = run_program("stdin_lines", {.args = {"break"}, .stdin_data = "first\nsecond\nthird\n"});
  // Checked first: a lock outliving the loop would show as a hang, not as wrong text.
  EXPECT_FALSE(r.timed_out) << r.describe();
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // 7 counts the bytes of "second\n", newline included.
  EXPECT_EQ(r.out, "first: first\nthen read_line gives 7 \"second\\n\"\n");
}

}  // namespace
