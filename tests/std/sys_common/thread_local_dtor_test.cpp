// The fallback list of thread-exit destructors: run in order, and destructors
// registered while it runs run in further passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/dtor_log.hpp"
#include "zorv/std/sys_common/thread_local_dtor.hpp"

namespace {

using zorv_test::log;
using zorv_test::on_thread;
using zorv_test::take_log;

void note(void* p) { log(static_cast<const char*>(p)); }
void note_and_register(void* p) {
  log(static_cast<const char*>(p));
  zorv::sys_common::thread_local_dtor::register_dtor_fallback(const_cast<char*>("pass 2"), &note);
}
}  // namespace

// The fallback list directly: registration order, and destructors registered while
// the list runs go to a new list that runs in a further pass.
TEST(ThreadLocalDtor, FallbackListRunsInOrderAndInFurtherPasses) {
  take_log();
  on_thread([] {
    using zorv::sys_common::thread_local_dtor::register_dtor_fallback;
    register_dtor_fallback(const_cast<char*>("a"), &note);
    register_dtor_fallback(const_cast<char*>("b"), &note_and_register);
    register_dtor_fallback(const_cast<char*>("c"), &note);
  });
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a", "b", "c", "pass 2"}));
  // A thread that never registers runs nothing.
  on_thread([] {});
  EXPECT_TRUE(take_log().empty());
}
