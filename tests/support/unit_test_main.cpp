// The main of the unit-test binary. It differs from GoogleTest's own in one point:
// GoogleTest does not catch exceptions, so a panic inside a test ends the process
// the way it ends a program with no catch point.
//
// A panic unwinds as a native exception. If GoogleTest's `catch (...)` around a test
// body were on the stack, the unwinder would find it, the frames in between would
// be unwound (a death test's statement counts that as an "illegal return") and the
// panic would be reported as a thrown C++ exception. Without a handler on the stack
// the raise fails before any frame is unwound, and the process ends with "fatal
// runtime error: failed to initiate panic, error 5": what death tests expect of a
// panic. (The death-test macros' own catch clauses are compiled out with
// GTEST_HAS_EXCEPTIONS=0, see tests/CMakeLists.txt.) Tests that want to observe a
// panic catch it with zorv::panic::catch_unwind.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Before the command line is read, so --gtest_catch_exceptions=1 still wins.
  GTEST_FLAG_SET(catch_exceptions, false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
