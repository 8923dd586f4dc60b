// The platform thread: what creation owns and frees when a thread-attribute call
// fails its assertion.
#include "zorv/std/sys/unix/thread.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

// ThreadSanitizer calls pthread_attr_init itself while it sets up a new thread, before
// that thread can run instrumented code: the interposers below would crash it. The
// test runs in the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORV_TEST_UNDER_TSAN 1
#endif
#endif
#if !defined(__SANITIZE_THREAD__) && !defined(ZORV_TEST_UNDER_TSAN)
#include "zorv/alloc/fn_once.hpp"
#include "zorv/std/panic.hpp"

// The attribute calls of this binary go through these: each forwards to the C
// library unless a test asks it to fail, and the destroys are counted.
namespace {
std::atomic<int> FAIL_INIT{0};          // the result pthread_attr_init gives instead
std::atomic<int> FAIL_SETSTACKSIZE{0};  // the result of the first setstacksize
std::atomic<int> FAIL_SECOND_SET{0};    // the result of the second setstacksize
std::atomic<int> SETSTACKSIZE_CALLS{0};
std::atomic<int> DESTROYS{0};
std::atomic<bool> COUNTING{false};

template <class F>
F next_symbol(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int pthread_attr_init(pthread_attr_t* attr) noexcept {
  static auto real = next_symbol<int (*)(pthread_attr_t*)>("pthread_attr_init");
  if (int r = FAIL_INIT.load(); COUNTING.load() && r != 0) return r;
  return real(attr);
}

extern "C" int pthread_attr_setstacksize(pthread_attr_t* attr, size_t size) noexcept {
  static auto real = next_symbol<int (*)(pthread_attr_t*, size_t)>("pthread_attr_setstacksize");
  if (COUNTING.load()) {
    int call = SETSTACKSIZE_CALLS.fetch_add(1);
    if (int r = FAIL_SETSTACKSIZE.load(); call == 0 && r != 0) return r;
    if (int r = FAIL_SECOND_SET.load(); call == 1 && r != 0) return r;
  }
  return real(attr, size);
}

extern "C" int pthread_attr_destroy(pthread_attr_t* attr) noexcept {
  static auto real = next_symbol<int (*)(pthread_attr_t*)>("pthread_attr_destroy");
  if (COUNTING.load()) DESTROYS.fetch_add(1);
  return real(attr);
}

namespace {

using zorv::BoxFnOnce;
using zorv::sys::unix_::thread::Thread;

// Counts the destructions of the callable's captured state.
struct Tracked {
  int* destroyed;
  bool live = true;
  explicit Tracked(int* d) : destroyed(d) {}
  Tracked(Tracked&& o) noexcept : destroyed(o.destroyed) { o.live = false; }
  ~Tracked() {
    if (live) ++*destroyed;
  }
};

TEST(PlatformThread, FailedAttributeAssertionFreesTheCallableAndTheAttributes) {
  struct Case {
    const char* what;
    int init, first_set, second_set;
    int destroys;  // the attribute object is destroyed once it was initialised
  } cases[] = {
      {"init fails", ENOMEM, 0, 0, 0},
      {"setstacksize fails with other than EINVAL", 0, ENOTSUP, 0, 1},
      {"the page-rounded setstacksize fails", 0, EINVAL, EINVAL, 1},
  };
  for (const Case& c : cases) {
    int destroyed = 0;
    bool ran = false;
    FAIL_INIT = c.init;
    FAIL_SETSTACKSIZE = c.first_set;
    FAIL_SECOND_SET = c.second_set;
    SETSTACKSIZE_CALLS = 0;
    DESTROYS = 0;
    COUNTING = true;
    auto r = zorv::panic::catch_unwind([&] {
      (void)Thread::new_(1 << 20, BoxFnOnce([t = Tracked(&destroyed), &ran] { ran = true; }));
    });
    COUNTING = false;
    EXPECT_TRUE(r.is_err()) << c.what;
    EXPECT_FALSE(ran) << c.what;
    EXPECT_EQ(destroyed, 1) << c.what << ": the callable is destroyed once";
    EXPECT_EQ(DESTROYS.load(), c.destroys) << c.what;
  }
}

TEST(PlatformThread, StartedThreadOwnsTheCallable) {
  int destroyed = 0;
  std::atomic<bool> ran{false};
  DESTROYS = 0;
  COUNTING = true;
  Thread t = Thread::new_(1 << 20, BoxFnOnce([tr = Tracked(&destroyed), &ran] { ran = true; })).unwrap();
  COUNTING = false;
  std::move(t).join();
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(DESTROYS.load(), 1);
}

}  // namespace
#endif
