// Per-thread keys: lazy initialization, thread-exit destructors through both
// registration paths, and access during destruction.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/support/dtor_log.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys/unix/thread_local_dtor.hpp"
#include "zorv/std/thread/local.hpp"

using zorv::thread::AccessError;

namespace {

using zorv_test::log;
using zorv_test::on_thread;
using zorv_test::take_log;

// Selects the registration path for the threads a test starts.
struct Path {
  bool fallback;
  explicit Path(bool fb) : fallback(fb) { zorv::sys::unix_::thread_local_dtor::internal::force_fallback(fb); }
  ~Path() { zorv::sys::unix_::thread_local_dtor::internal::force_fallback(false); }
};

struct Noisy {
  std::string name;
  bool live = true;
  explicit Noisy(std::string n) : name(std::move(n)) {}
  Noisy(Noisy&& o) noexcept : name(o.name) { o.live = false; }
  ~Noisy();
};

}  // namespace

ZORV_THREAD_LOCAL(int, PLAIN, 41);
ZORV_THREAD_LOCAL(Noisy, FIRST, Noisy("first"));
ZORV_THREAD_LOCAL(Noisy, SECOND, Noisy("second"));
ZORV_THREAD_LOCAL(Noisy, LATE, Noisy("late"));
ZORV_THREAD_LOCAL(zorv::usize, COUNT, 0);

namespace {
Noisy::~Noisy() {
  if (!live) return;
  log("drop " + name);
  // What each destructor sees of the keys: its own, the other one, and one without a
  // destructor.
  auto own = (name == "first" ? FIRST : SECOND).try_with([](Noisy&) {});
  auto other = (name == "first" ? SECOND : FIRST).try_with([](Noisy&) {});
  auto plain = COUNT.try_with([](zorv::usize& c) { return ++c; });
  if (name == "first" || name == "second") {
    log(name + " sees own " + (own.is_ok() ? "ok" : "destroyed") + ", other " +
        (other.is_ok() ? "ok" : "destroyed") + ", plain " + (plain.is_ok() ? "ok" : "destroyed"));
  }
  if (name == "first") {
    // A destructor that reaches a new key registers another destructor.
    LATE.with([](Noisy&) {});
  }
}
}  // namespace

TEST(LocalKey, InitializesLazilyPerThread) {
  EXPECT_EQ(PLAIN.with([](int& v) { return v; }), 41);
  PLAIN.with([](int& v) { v = 7; });
  on_thread([] { EXPECT_EQ(PLAIN.with([](int& v) { return v++; }), 41); });
  EXPECT_EQ(PLAIN.with([](int& v) { return v; }), 7);
  auto r = PLAIN.try_with([](int& v) { return v * 2; });
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 14);
}

TEST(LocalKey, AccessErrorForms) {
  EXPECT_EQ(std::string(std::string_view(zorv::to_string(AccessError{}))), "already destroyed");
  EXPECT_EQ(std::string(std::string_view(zorv::format("{:?}", AccessError{}))), "AccessError");
}

class LocalKeyPaths : public ::testing::TestWithParam<bool> {};

// Both keys are destroyed at thread exit; each destructor then finds its own key
// destroyed; the one that runs second finds the other destroyed too; a key without
// a destructor stays usable; a key first reached from a destructor is destroyed in
// a further pass.
TEST_P(LocalKeyPaths, DestructorsRunAtThreadExit) {
  Path path(GetParam());
  take_log();
  on_thread([] {
    FIRST.with([](Noisy&) {});
    SECOND.with([](Noisy&) {});
    EXPECT_TRUE(take_log().empty());
  });
  std::vector<std::string> log = take_log();
  ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
  // The fallback list runs in registration order; the C library in reverse.
  std::string a = path.fallback ? "first" : "second";
  std::string b = path.fallback ? "second" : "first";
  std::vector<std::string> expected = {
      "drop " + a, a + " sees own destroyed, other ok, plain ok",
      "drop " + b, b + " sees own destroyed, other destroyed, plain ok",
      "drop late"};
  EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Registration, LocalKeyPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FallbackList" : "CLibrary"; });

namespace {
struct Tracked {
  int id;
  explicit Tracked(int i) : id(i) {}
  Tracked(Tracked&& o) noexcept : id(o.id) { o.id = -1; }
  ~Tracked() {
    if (id >= 0) log("drop tracked " + std::to_string(id));
  }
};
int g_init_depth = 0;
Tracked make_reentrant();
}  // namespace

ZORV_THREAD_LOCAL(Tracked, REENTRANT, make_reentrant());

namespace {
Tracked make_reentrant() {
  int depth = g_init_depth++;
  if (depth == 0) {
    // The initializer reaches its own key: an inner initialization runs first.
    int inner = REENTRANT.with([](Tracked& t) { return t.id; });
    log("inner saw " + std::to_string(inner));
    return Tracked(1);
  }
  return Tracked(2);
}
}  // namespace

TEST(LocalKey, ReentrantInitializerKeepsTheOuterValue) {
  take_log();
  on_thread([] {
    g_init_depth = 0;
    int id = REENTRANT.with([](Tracked& t) { return t.id; });
    EXPECT_EQ(id, 1);
    // The inner value was dropped when the outer one replaced it.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"inner saw 2", "drop tracked 2"}));
  });
  EXPECT_EQ(take_log(), (std::vector<std::string>{"drop tracked 1"}));
}

namespace {
struct SelfReader {
  ~SelfReader();
};
}  // namespace
ZORV_THREAD_LOCAL(SelfReader, SELF_READER, SelfReader());
namespace {
SelfReader::~SelfReader() { SELF_READER.with([](SelfReader&) {}); }
}  // namespace

TEST(LocalKeyDeathTest, WithDuringDestructionPanics) {
  EXPECT_DEATH(on_thread([] { SELF_READER.with([](SelfReader&) {}); }),
               "panicked at 'cannot access a Thread Local Storage value during or after destruction: "
               "AccessError', zorv/std/thread/local:[0-9]+:[0-9]+");
}
