/*
 * Captures the process's stdout and stderr around calls to the print functions and compares the
 * whole captured text, so a missing, extra or misplaced newline fails the test as surely as wrong
 * formatting.
 */
#include "zorv/std/io/print.hpp"

#include <gtest/gtest.h>

namespace {
struct Point {
  int x, y;
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};
}  // namespace

TEST(Print, WritesFormattedTextToTheStandardStreams) {
  testing::internal::CaptureStdout();
  zorv::print("{}-{:>4}|", 1, "ab");
  zorv::println("{:?}", Point{1, -2});
  zorv::println("plain");
  zorv::println();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1-  ab|Point { x: 1, y: -2 }\nplain\n\n");

  testing::internal::CaptureStderr();
  zorv::eprint("e{}", 1);
  zorv::eprintln(" {:#x}", 255);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "e1 0xff\n");
}

TEST(Print, LargeTextGoesOutWhole) {
  // With the newline this makes 200001 bytes, and comparing all of them shows any piece lost or
  // repeated.
  std::string big(200000, 'x');
  testing::internal::CaptureStdout();
  zorv::println("{}", std::string_view(big));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), big + "\n");
}
