// Shared by the thread-exit destructor tests: a log of events that destructors on
// ending threads append to, and running a function on a thread of its own.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorv_test {

// Events recorded by destructors, which run on threads that are ending.
inline std::mutex g_log_mutex;
inline std::vector<std::string> g_log;
inline void log(std::string e) {
  std::lock_guard<std::mutex> l(g_log_mutex);
  g_log.push_back(std::move(e));
}
// The events so far; the log starts again empty.
inline std::vector<std::string> take_log() {
  std::lock_guard<std::mutex> l(g_log_mutex);
  return std::exchange(g_log, {});
}

// Runs `f` on a new thread and waits for the thread to end, its destructors included.
template <class F>
void on_thread(F f) {
  std::thread t(f);
  t.join();
}

}  // namespace zorv_test
