/*
 * Checks the library's view of the process environment against what libc and the kernel report
 * independently: /proc for arguments and the executable, getenv and environ for variables, getcwd
 * and the password database for directories. Results are copied into std::string by small helpers,
 * one for text and one for raw OS bytes, so that plain comparisons work even where the bytes are
 * not UTF-8. The variables and the current directory belong to the whole process, so tests that
 * change them put them back before they end. Panics are checked in death tests, whose child
 * process dies in place of the test program.
 */
#include "zorv/std/env.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/fs.hpp"

namespace {
// This process's arguments as the kernel recorded them.
std::vector<std::string> cmdline() {
  // Read through iterators up to end of file, because files under /proc report a size of zero and
  // cannot be sized beforehand.
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t start = 0;
  // A NUL ends each argument, rather than separating two, so "prog\0-x\0" gives "prog" and "-x"
  // with no empty piece after them. An argument that is itself empty shows up as two NULs in a row
  // and is kept as "".
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      out.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return out;
}
// Copies the viewed text, so a temporary such as the result of `format` may be passed: it lives
// until the full expression ends, after the copy is made.
std::string s(zorv::Str v) { return std::string(v); }
}  // namespace

// The library captured the arguments when it was loaded, whatever main this
// program has. GoogleTest removes its own flags from the argument vector in place,
// so what the library sees is the command line without them.
TEST(Env, ArgsAreTheProcessArgumentsInOrder) {
  std::vector<std::string> expected;
  // `rfind` with position 0 can match only at the start, so an argument that merely contains
  // "--gtest_" further on is kept.
  for (const std::string& a : cmdline())
    if (a.rfind("--gtest_", 0) != 0) expected.push_back(a);
  ASSERT_FALSE(expected.empty());

  zorv::env::ArgsOs os = zorv::env::args_os();
  EXPECT_EQ(os.len(), expected.size());
  // Both bounds equal the count: the iterator knows its exact length before anything is taken.
  auto [lower, upper] = os.size_hint();
  EXPECT_EQ(lower, expected.size());
  EXPECT_EQ(upper.unwrap(), expected.size());
  std::vector<std::string> got;
  // The loop draws from `os` itself and not from a copy, which is why `os` is expected to be empty
  // right after it.
  for (zorv::ffi::OsString& a : os) got.push_back(s(a.to_str().unwrap()));
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(os.is_empty());
  EXPECT_TRUE(os.next().is_none());

  std::vector<std::string> text;
  for (zorv::String& a : zorv::env::args()) text.push_back(s(a));
  EXPECT_EQ(text, expected);
}

// Takes one argument from the front and one from the back in turn until either end reports none.
// With a, b, c the order is a, c, b, and the next call to `next_back` gives none; `front` is then
// a, b and `back` is c. An element handed out by both ends, or by neither, would make the joined
// list differ from the expected one.
TEST(Env, BothEndsMeetWithoutRepeats) {
  std::vector<std::string> expected;
  for (zorv::String& a : zorv::env::args()) expected.push_back(s(a));
  zorv::env::Args args = zorv::env::args();
  std::vector<std::string> front, back;
  while (true) {
    zorv::Option<zorv::String> a = args.next();
    if (!a) break;
    front.push_back(s(*a));
    zorv::Option<zorv::String> b = args.next_back();
    if (!b) break;
    // The back end yields the last argument first, so each one goes in at the start to restore the
    // original order.
    back.insert(back.begin(), s(*b));
  }
  EXPECT_TRUE(args.next_back().is_none());
  front.insert(front.end(), back.begin(), back.end());
  EXPECT_EQ(front, expected);
}

TEST(Env, DebugListsTheArgumentsLeft) {
  std::vector<std::string> expected;
  for (zorv::String& a : zorv::env::args()) expected.push_back(s(a));
  zorv::env::Args args = zorv::env::args();
  // The expected text is built with the same `{:?}` quoting for each argument, since the command
  // line may hold characters that Debug escapes.
  std::string all = "Args { inner: [";
  for (size_t i = 0; i < expected.size(); ++i)
    all += (i ? ", " : "") + s(zorv::format("{:?}", zorv::Str(expected[i])));
  EXPECT_EQ(s(zorv::format("{:?}", args)), all + "] }");
  while (args.next()) {
  }
  EXPECT_EQ(s(zorv::format("{:?}", args)), "Args { inner: [] }");
  zorv::env::ArgsOs os = zorv::env::args_os();
  os.next();
  // Only the prefix is compared, so the check holds whether or not any arguments are left after
  // the first was taken.
  EXPECT_EQ(s(zorv::format("{:?}", os)).rfind("ArgsOs { inner: [", 0), 0u);
}

// A move must carry the position along with the arguments: one is taken from `b` before it is
// moved back, so `a` ends with n - 1 and not n. The source of each move stays usable and acts as
// an exhausted iterator.
TEST(Env, MovedFromIteratorsAreEmpty) {
  zorv::env::Args a = zorv::env::args();
  zorv::usize n = a.len();
  zorv::env::Args b = std::move(a);
  EXPECT_EQ(a.len(), 0u);
  EXPECT_TRUE(a.next().is_none());
  EXPECT_EQ(b.len(), n);
  b.next();
  a = std::move(b);
  EXPECT_EQ(a.len(), n - 1);
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(s(zorv::format("{:?}", b)), "Args { inner: [] }");
}

// ---- environment variables -----------------------------------------------------------

namespace {
// Builds the string from pointer and length, without a UTF-8 check, so bytes such as 0xFF arrive
// unchanged.
std::string os(const zorv::ffi::OsString& v) {
  return std::string(reinterpret_cast<const char*>(v.as_bytes().data()), v.len());
}
std::string path_str(const zorv::path::PathBuf& p) { return os(p.as_os_string()); }

// Sets or removes a variable for the duration of a test.
class ScopedVar {
 public:
  // The old value is copied before the variable is changed, because the pointer from `getenv` may
  // not survive a later `setenv` or `unsetenv`. A null `value` removes the variable, while "" sets
  // it to empty.
  ScopedVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  // `had_` tells a variable that was unset from one that was set to ""; `old_` is empty in both
  // cases, and only the second may be set again.
  ~ScopedVar() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};
}  // namespace

// Values written by the library are also read with `getenv`, which shows that they reach the C
// environment and not just some state of the library's own. Names and values are passed as
// literals, String, OsString and Str to cover the accepted argument types.
TEST(EnvVars, SetReadRemove) {
  zorv::env::set_var("ZORV_TEST_VAR", "value 1");
  EXPECT_STREQ(std::getenv("ZORV_TEST_VAR"), "value 1");
  EXPECT_EQ(s(zorv::env::var("ZORV_TEST_VAR").unwrap()), "value 1");
  EXPECT_EQ(os(zorv::env::var_os(zorv::String::from("ZORV_TEST_VAR")).unwrap()), "value 1");
  // An empty value is present.
  zorv::env::set_var(zorv::ffi::OsString::from("ZORV_TEST_VAR"), zorv::Str(""));
  zorv::Option<zorv::ffi::OsString> empty = zorv::env::var_os("ZORV_TEST_VAR");
  ASSERT_TRUE(empty.is_some());
  EXPECT_TRUE(empty->is_empty());
  zorv::env::remove_var("ZORV_TEST_VAR");
  EXPECT_EQ(std::getenv("ZORV_TEST_VAR"), nullptr);
  EXPECT_TRUE(zorv::env::var_os("ZORV_TEST_VAR").is_none());
  zorv::Result<zorv::String, zorv::env::VarError> r = zorv::env::var("ZORV_TEST_VAR");
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_not_present());
  EXPECT_EQ(s(zorv::format("{}", r.error())), "environment variable not found");
  EXPECT_EQ(s(zorv::format("{:?}", r.error())), "NotPresent");
  // Removing what is not there is fine.
  zorv::env::remove_var("ZORV_TEST_VAR");
}

TEST(EnvVars, NotUnicodeKeepsTheBytes) {
  ScopedVar v("ZORV_TEST_BAD", "a\xff");
  zorv::Result<zorv::String, zorv::env::VarError> r = zorv::env::var("ZORV_TEST_BAD");
  ASSERT_TRUE(r.is_err());
  ASSERT_TRUE(r.error().is_not_unicode());
  // The error hands back the original bytes, so a caller can still use a value that is not text.
  // Display and Debug escape the bad byte, and `description` leaves the value out.
  EXPECT_EQ(os(*r.error().value()), "a\xff");
  EXPECT_EQ(s(zorv::format("{}", r.error())), "environment variable was not valid unicode: \"a\\xFF\"");
  EXPECT_EQ(s(zorv::format("{:?}", r.error())), "NotUnicode(\"a\\xFF\")");
  EXPECT_EQ(s(r.error().description()), "environment variable was not valid unicode");
}

// `var` decides text or not by an ASCII fast check and the full validator behind it:
// values of every length around the word size, with the non-ASCII byte at either end.
TEST(EnvVars, VarDecidesUnicodeByTheWholeValue) {
  // The plain ASCII values of 7, 8 and 9 bytes lie on either side of an eight-byte word. The
  // literal beginning with \x80 is split in two because a hex escape takes in every hex digit
  // after it, and the following "abcdef" would become part of it.
  const struct {
    const char* value;
    bool text;
  } cases[] = {
      {"", true},
      {"/home/user", true},
      {"abcdefg", true},
      {"abcdefgh", true},
      {"abcdefghi", true},
      {"\xc3\xa9", true},                   // é
      {"abcdefgh\xc3\xa9", true},
      {"\xe2\x82\xac long value after it", true},
      {"\xff", false},
      {"abcdefghijklmno\xff", false},        // the bad byte in the overlapping last word
      {"\x80" "abcdefghijklmno", false},
      {"abcdefg\xc3", false},                // a sequence cut short
      {"\xed\xa0\x80", false},             // a surrogate
  };
  for (const auto& c : cases) {
    ScopedVar v("ZORV_TEST_SHAPE", c.value);
    zorv::Result<zorv::String, zorv::env::VarError> r = zorv::env::var("ZORV_TEST_SHAPE");
    ASSERT_EQ(r.is_ok(), c.text) << c.value;
    // Either way the bytes must come back whole, as the text or inside the error.
    if (c.text) EXPECT_EQ(s(r.value().as_str()), c.value);
    else EXPECT_EQ(os(*r.error().value()), c.value);
  }
}

TEST(EnvVarsDeathTest, FailuresPanicWithTheNameAndTheError) {
  EXPECT_DEATH((void)zorv::env::var_os(zorv::Str("A\0B", 3)),
               "failed to get environment variable `\"A\\\\u\\{0\\}B\"`: data provided contains a nul byte");
  // An empty name, or one containing `=`, is refused with EINVAL (22). A NUL gets a message of its
  // own, as it cannot be represented in a C string.
  EXPECT_DEATH(zorv::env::set_var("", "x"),
               "failed to set environment variable `\"\"` to `\"x\"`: Invalid argument \\(os error 22\\)");
  EXPECT_DEATH(zorv::env::set_var("a=b", "x"),
               "failed to set environment variable `\"a=b\"` to `\"x\"`: Invalid argument \\(os error 22\\)");
  EXPECT_DEATH(zorv::env::set_var("K", zorv::Str("v\0", 2)),
               "failed to set environment variable `\"K\"` to `\"v\\\\u\\{0\\}\"`: data provided contains a nul byte");
  EXPECT_DEATH(zorv::env::remove_var("a=b"),
               "failed to remove environment variable `\"a=b\"`: Invalid argument \\(os error 22\\)");
}

TEST(EnvVars, SnapshotMatchesEnvironAndIsExact) {
  // The value contains `=` itself, so the check below holds only if the entry is split at the
  // first `=` and the rest is left whole.
  ScopedVar a("ZORV_SNAP_A", "1=2");
  zorv::env::VarsOs all = zorv::env::vars_os();
  zorv::usize n = 0;
  // Counted straight after the snapshot with no change in between, otherwise the two numbers could
  // differ.
  for (char** e = environ; *e; ++e) ++n;
  EXPECT_EQ(all.len(), n);
  EXPECT_EQ(all.size_hint().first, n);
  // Later changes do not reach an existing snapshot.
  ::setenv("ZORV_SNAP_B", "late", 1);
  bool saw_a = false, saw_b = false;
  for (auto& [name, value] : all) {
    if (os(name) == "ZORV_SNAP_A") saw_a = (os(value) == "1=2");
    if (os(name) == "ZORV_SNAP_B") saw_b = true;
  }
  ::unsetenv("ZORV_SNAP_B");
  EXPECT_TRUE(saw_a);
  EXPECT_FALSE(saw_b);
  EXPECT_EQ(s(zorv::format("{:?}", zorv::env::vars_os())), "VarsOs { .. }");
  EXPECT_EQ(s(zorv::format("{:?}", zorv::env::vars())), "Vars { .. }");
  std::size_t text = 0;
  for (auto& [name, value] : zorv::env::vars()) {
    (void)name;
    (void)value;
    ++text;
  }
  // The count is n again because ZORV_SNAP_B has been unset by now.
  EXPECT_EQ(text, n);
}

TEST(EnvVarsDeathTest, VarsPanicsOnBytesThatAreNotText) {
  ::setenv("ZORV_TEST_BAD", "\xfe", 1);
  // The variable is set before this statement so that the child process inherits it.
  EXPECT_DEATH(
      {
        for (auto& kv : zorv::env::vars()) (void)kv;
      },
      "called `Result::unwrap\\(\\)` on an `Err` value: \"\\\\xFE\"");
  ::unsetenv("ZORV_TEST_BAD");
}

TEST(EnvDirs, CurrentDirGrowsPastItsFirstBuffer) {
  zorv::path::PathBuf start = zorv::env::current_dir().unwrap();
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(path_str(start), cwd);

  char tmpl[] = "/tmp/zorv_env_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string deep = tmpl;
  const std::string part(100, 'd');
  // The template has 20 bytes and each round adds 101, so seven rounds give 727.
  for (int i = 0; i < 7; ++i) {  // more than 700 bytes
    deep += "/" + part;
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  zorv::env::set_current_dir(zorv::path::Path(deep.c_str())).unwrap();
  zorv::path::PathBuf got = zorv::env::current_dir().unwrap();
  EXPECT_EQ(path_str(got), deep);
  EXPECT_GT(deep.size(), 512u);
  // Go back before the tree is deleted; a process whose current directory has been removed gets an
  // error from `getcwd`, which would fail later tests.
  zorv::env::set_current_dir(start).unwrap();
  (void)zorv::fs::remove_dir_all(zorv::path::Path(tmpl));

  zorv::io::Result<zorv::Unit> bad = zorv::env::set_current_dir(zorv::path::Path(zorv::Str("a\0b", 3)));
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(s(zorv::format("{}", bad.error())), "data provided contains a nul byte");
  zorv::io::Result<zorv::Unit> missing = zorv::env::set_current_dir(zorv::path::Path("/nonexistent/zorv"));
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().kind(), zorv::io::ErrorKind::NotFound);
}

TEST(EnvDirs, HomeAndTemp) {
  {
    // HOME set to "" counts as set: the result is an empty path, not none and not the entry from
    // the password database.
    ScopedVar h("HOME", "");
    ASSERT_TRUE(zorv::env::home_dir().is_some());
    EXPECT_TRUE(zorv::env::home_dir()->is_empty());
  }
  {
    ScopedVar h("HOME", "/some/home");
    EXPECT_EQ(path_str(zorv::env::home_dir().unwrap()), "/some/home");
  }
  {
    // Without HOME: the password database.
    ScopedVar h("HOME", nullptr);
    struct passwd* pw = ::getpwuid(::getuid());
    zorv::Option<zorv::path::PathBuf> home = zorv::env::home_dir();
    if (pw == nullptr) EXPECT_TRUE(home.is_none());
    else EXPECT_EQ(path_str(home.unwrap()), pw->pw_dir);
  }
  {
    ScopedVar t("TMPDIR", nullptr);
    EXPECT_EQ(path_str(zorv::env::temp_dir()), "/tmp");
  }
  {
    ScopedVar t("TMPDIR", "/var/scratch");
    EXPECT_EQ(path_str(zorv::env::temp_dir()), "/var/scratch");
  }
  {
    // As with HOME, an empty value is taken as it stands; /tmp is used only when the variable is
    // unset.
    ScopedVar t("TMPDIR", "");
    EXPECT_TRUE(zorv::env::temp_dir().is_empty());
  }
}

TEST(EnvDirs, CurrentExeIsThisProgram) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  // `readlink` writes no terminating NUL, so the string must be built from the returned length.
  EXPECT_EQ(path_str(zorv::env::current_exe().unwrap()), std::string(buf, size_t(n)));
}

TEST(EnvPaths, SplitPaths) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // The number of pieces is the number of colons plus one: "a::b" has two colons and gives three
  // pieces, and "" has none and gives a single empty piece.
  const Case cases[] = {
      {"", {""}},
      {":", {"", ""}},
      {"a::b", {"a", "", "b"}},
      {"/bin:/usr/bin", {"/bin", "/usr/bin"}},
      {"/bin:", {"/bin", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (zorv::path::PathBuf& p : zorv::env::split_paths(c.text)) got.push_back(path_str(p));
    EXPECT_EQ(got, c.pieces) << c.text;
  }
  EXPECT_EQ(s(zorv::format("{:?}", zorv::env::split_paths("a"))), "SplitPaths { .. }");
}

TEST(EnvPaths, JoinPaths) {
  EXPECT_EQ(os(zorv::env::join_paths({"/bin", "", "/usr/bin"}).unwrap()), "/bin::/usr/bin");
  // An empty list joins to "", which splits into one empty piece, so the round trip below does not
  // extend to the empty list.
  EXPECT_EQ(os(zorv::env::join_paths(std::vector<std::string>{}).unwrap()), "");
  std::vector<zorv::path::PathBuf> list;
  list.push_back(zorv::path::PathBuf("/a"));
  list.push_back(zorv::path::PathBuf("b"));
  EXPECT_EQ(os(zorv::env::join_paths(list).unwrap()), "/a:b");
  // A colon inside a segment cannot be escaped in such a list; "ok:a:b" would split into three
  // pieces instead of two, so joining fails.
  auto bad = zorv::env::join_paths({"ok", "a:b"});
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(s(zorv::format("{}", bad.error())), "path segment contains separator `:`");
  EXPECT_EQ(s(zorv::format("{:?}", bad.error())), "JoinPathsError");
  EXPECT_EQ(s(bad.error().description()), "failed to join paths");
  // Splitting what was joined gives the pieces back.
  std::vector<std::string> back;
  for (zorv::path::PathBuf& p : zorv::env::split_paths(zorv::env::join_paths({"x", "", "y"}).unwrap())) back.push_back(path_str(p));
  EXPECT_EQ(back, (std::vector<std::string>{"x", "", "y"}));
}

TEST(EnvConsts, NameTheTarget) {
  // These values describe an x86-64 Linux build; on another target the expectations have to change
  // with it.
  EXPECT_EQ(s(zorv::env::consts::ARCH), "x86_64");
  EXPECT_EQ(s(zorv::env::consts::FAMILY), "unix");
  EXPECT_EQ(s(zorv::env::consts::OS), "linux");
  EXPECT_EQ(s(zorv::env::consts::DLL_SUFFIX), ".so");
  EXPECT_EQ(s(zorv::env::consts::EXE_SUFFIX), "");
}

// Readers and writers from several threads at once: every read sees a whole value.
TEST(EnvVars, ConcurrentSettersAndReaders) {
  std::vector<std::thread> threads;
  std::atomic<int> torn{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &torn] {
      const std::string name = "ZORV_CONC_" + std::to_string(t);
      for (int i = 0; i < 300; ++i) {
        // Thread t writes only its own letter, so ZORV_CONC_0, set by thread 0 alone, may hold
        // nothing but 'a'. The length runs from 1 to 40 and starts again, so successive values
        // differ in size.
        const std::string value(size_t(i % 40 + 1), char('a' + t));
        zorv::env::set_var(name.c_str(), value.c_str());
        zorv::Option<zorv::ffi::OsString> v = zorv::env::var_os("ZORV_CONC_0");
        // Absent is a valid answer, before the first set or after a removal. What counts as torn
        // is a byte other than 'a'; the length is not checked.
        if (v.is_some() && v->len() != 0 && os(*v).find_first_not_of('a') != std::string::npos) ++torn;
        (void)zorv::env::vars_os();
        if (i % 7 == 0) zorv::env::remove_var(name.c_str());
      }
      zorv::env::remove_var(name.c_str());
    });
  // All threads must be joined before `torn` is read and goes out of scope, since they hold a
  // reference to it.
  for (auto& th : threads) th.join();
  EXPECT_EQ(torn.load(), 0);
}
