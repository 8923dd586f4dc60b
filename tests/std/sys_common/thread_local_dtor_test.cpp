// The fallback list of thread-exit destructors: run in order, and destructors
// registered while it runs run in further passes.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zorv/std/sys_common/thread_local_dtor.hpp"

namespace {

// Events recorded by destructors, which run on threads that are ending.
std::mutex g_log_mutex;
std::vector<std::string> g_log;
void log(std::string e) {
  std::lock_guard<std::mutex> l(g_log_mutex);
  g_log.push_back(std::move(e));
}
std::vector<std::string> take_log() {
  std::lock_guard<std::mutex> l(g_log_mutex);
  return std::exchange(g_log, {});
}

// Runs `f` on a new thread and waits for the thread to end, its destructors included.
template <class F>
void on_thread(F f) {
  std::thread t(f);
  t.join();
}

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
