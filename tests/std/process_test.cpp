// Termination: the exit status a main function's result reports.
#include <gtest/gtest.h>

#include "zorv/std/process.hpp"

namespace {
struct Point {
  int x, y;
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};
}  // namespace

TEST(Termination, ReportGivesTheExitStatus) {
  EXPECT_EQ(zorv::process::Termination<int>::report(3), 3);
  EXPECT_EQ(zorv::process::Termination<int>::report(-7), -7);
  EXPECT_EQ(zorv::process::Termination<zorv::Unit>::report(zorv::Unit{}), 0);

  using R = zorv::Result<int, Point>;
  testing::internal::CaptureStderr();
  EXPECT_EQ(zorv::process::Termination<R>::report(R(zorv::Ok(5))), 0);
  EXPECT_EQ(zorv::process::Termination<R>::report(R(zorv::Err(Point{3, 4}))), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Point { x: 3, y: 4 }\n");
}

