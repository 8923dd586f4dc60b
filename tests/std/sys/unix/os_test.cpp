// The platform's environment access, C-library version, page size and ids.
#include "zorv/std/sys/unix/os.hpp"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "zorv/std/sys/unix/weak.hpp"

// Checks the os module against the C library: the version, variables, page size and process ids it
// returns are compared with direct calls. The weak-symbol tests look functions up by name, from
// one thread and from several. The environment tests change state shared by the whole process, one
// by swapping the environ table and putting it back, the other by setting a variable and removing
// it again, so no other thread may use the environment meanwhile.
extern "C" char** environ;

namespace os = zorv::sys::unix_::os;

namespace {
std::string str(const zorv::ffi::OsString& v) {
  return std::string(reinterpret_cast<const char*>(v.as_bytes().data()), v.len());
}
}  // namespace

TEST(GlibcVersion, ParsesTheFirstTwoPieces) {
  struct Case {
    const char* text;
    bool some;
    zorv::usize major, minor;
  };
  // Further pieces are ignored, so "2.31.9" gives 2 and 31, but both of the first two must be
  // whole numbers: "2.31-x" fails on "31-x".
  const Case cases[] = {
      {"2.31", true, 2, 31}, {"2.31.9", true, 2, 31}, {"2.36.9000", true, 2, 36}, {"10.0", true, 10, 0},
      {"2", false, 0, 0},    {"2.31-x", false, 0, 0}, {"", false, 0, 0},          {"2.", false, 0, 0},
      {".31", false, 0, 0},  {"x.1", false, 0, 0},
  };
  for (const Case& c : cases) {
    zorv::Option<os::GlibcVersion> v = os::internal::parse_glibc_version(zorv::Str(c.text));
    ASSERT_EQ(v.is_some(), c.some) << c.text;
    if (c.some) EXPECT_EQ(*v, (os::GlibcVersion{c.major, c.minor})) << c.text;
  }
  // The major number decides first: {2, 99} sorts below {3, 0} although 99 exceeds 0.
  EXPECT_LT((os::GlibcVersion{2, 23}), (os::GlibcVersion{2, 24}));
  EXPECT_LT((os::GlibcVersion{2, 99}), (os::GlibcVersion{3, 0}));
}

TEST(GlibcVersion, IsTheRunningLibrary) {
  zorv::Option<os::GlibcVersion> v = os::glibc_version();
  ASSERT_TRUE(v.is_some());
  const std::string text = gnu_get_libc_version();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind(std::to_string(v->major) + "." + std::to_string(v->minor), 0), 0u) << text;
}

TEST(Weak, LooksUpOnceAndRemembers) {
  static constinit zorv::sys::unix_::weak::Weak PRESENT("getpid");
  static constinit zorv::sys::unix_::weak::Weak ABSENT("zorv_no_such_function_anywhere");
  static const char WITH_NUL[] = "get\0pid";
  static constinit zorv::sys::unix_::weak::Weak BAD_NAME(WITH_NUL);
  using Fn = pid_t (*)();
  zorv::Option<Fn> f = PRESENT.get_as<Fn>();
  ASSERT_TRUE(f.is_some());
  EXPECT_EQ((*f)(), ::getpid());
  EXPECT_EQ(PRESENT.get().unwrap(), reinterpret_cast<void*>(&::getpid));
  EXPECT_TRUE(ABSENT.get().is_none());
  EXPECT_TRUE(ABSENT.get().is_none());
  // A name with a NUL inside is never looked up (it would find "get").
  EXPECT_TRUE(BAD_NAME.get().is_none());
}

TEST(Weak, RacingLookupsAgree) {
  static constinit zorv::sys::unix_::weak::Weak W("getppid");
  std::vector<std::thread> threads;
  std::vector<void*> got(8);
  // Each thread writes its own element of a vector already at full size, so the writes need no
  // lock.
  for (int i = 0; i < 8; ++i) threads.emplace_back([i, &got] { got[size_t(i)] = W.get().unwrap(); });
  for (auto& t : threads) t.join();
  for (void* p : got) EXPECT_EQ(p, reinterpret_cast<void*>(&::getppid));
}

TEST(EnvSnapshot, SplitsEachEntryAtItsFirstEqualsSign) {
  char e1[] = "=X=1";
  char e2[] = "NOEQ";
  char e3[] = "A=";
  char e4[] = "";
  char e5[] = "B=c=d";
  char e6[] = "=";
  char* fake[] = {e1, e2, e3, e4, e5, e6, nullptr};
  zorv::Vec<os::EnvPair> got;
  {
    // Up to the restore the checks are EXPECTs, which carry on after a failure; an early return
    // would leave environ pointing at this stack frame.
    char** saved = environ;
    environ = fake;
    got = os::env();
    environ = nullptr;
    zorv::Vec<os::EnvPair> none = os::env();
    EXPECT_TRUE(none.is_empty());
    environ = saved;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (os::EnvPair& p : got) pairs.emplace_back(str(p.name), str(p.value));
  // An equals sign in first place belongs to the name, so "=X=1" gives "=X". "NOEQ", "" and "="
  // have no later separator and are dropped.
  const std::vector<std::pair<std::string, std::string>> expected = {{"=X", "1"}, {"A", ""}, {"B", "c=d"}};
  EXPECT_EQ(pairs, expected);
}

TEST(EnvAccess, ReadsAndChangesTheProcessEnvironment) {
  zorv::ffi::OsStr name = zorv::ffi::OsStr::from_str("ZORV_OS_TEST");
  os::setenv(name, zorv::ffi::OsStr::from_str("v")).unwrap();
  EXPECT_STREQ(::getenv("ZORV_OS_TEST"), "v");
  EXPECT_EQ(str(os::getenv(name).unwrap().unwrap()), "v");
  os::unsetenv(name).unwrap();
  EXPECT_TRUE(os::getenv(name).unwrap().is_none());
  // An empty name comes back as the system error EINVAL, 22 on Linux.
  EXPECT_EQ(os::setenv(zorv::ffi::OsStr::from_str(""), name).unwrap_err().raw_os_error().unwrap(), 22);
  // The explicit length of 2 keeps the NUL in the name.
  EXPECT_EQ(os::getenv(zorv::ffi::OsStr::from_str(zorv::Str("a\0", 2))).unwrap_err().kind(),
            zorv::io::ErrorKind::InvalidInput);
}

TEST(Process, PageSizeAndIds) {
  EXPECT_EQ(os::page_size(), zorv::usize(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(os::getpid(), zorv::u32(::getpid()));
  EXPECT_EQ(os::getppid(), zorv::u32(::getppid()));
}
