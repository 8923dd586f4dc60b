// Channels seen from outside: the user guide's example, and a worker that panics
// while holding a sender. The program is tests/programs/channels.cpp.
#include <gtest/gtest.h>

#include <regex>

#include "harness.hpp"

using harness::run_program;

TEST(ChannelsProgram, GuideExample) {
  auto r = run_program("channels", {});
  ASSERT_EQ(r.exit_code(), 0) << r.describe();
  // 0^2 + 1^2 + ... + 99^2 = 328350
  EXPECT_EQ(r.out,
            "100 results, sum 328350\n"
            "sending on a full channel\n"
            "got \"first\"\n"
            "Err(Timeout)\n");
  EXPECT_EQ(r.err, "");
}

TEST(ChannelsProgram, PanickingWorkerStillDisconnects) {
  auto r = run_program("channels", {.args = {"panics"}});
  ASSERT_EQ(r.exit_code(), 0) << r.describe();
  EXPECT_EQ(r.out, "received 3, then receiving on a closed channel\njoin is_err: true\n");
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("thread '<unnamed>' panicked at 'worker failed', .*tests/programs/channels:[0-9]+:[0-9]+\n"
                        "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n")))
      << r.err;
}
