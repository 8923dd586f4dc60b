// The environment changes of a command and the environment they give the child.
#include "zorv/std/sys/unix/process/command_env.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace proc = zorv::sys::unix_::process;
using zorv::ffi::OsStr;

namespace {
OsStr o(const char* s) { return OsStr::from_str(zorv::Str(s)); }
std::string str(const zorv::ffi::OsString& v) {
  return std::string(reinterpret_cast<const char*>(v.as_bytes().data()), v.len());
}
// Keeps the map's own iteration order, so comparing the result with a list checks the order as
// well as the contents.
std::vector<std::pair<std::string, std::string>> entries(const proc::EnvMap& m) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto [k, v] : m) out.emplace_back(str(k), str(v));
  return out;
}
}  // namespace

TEST(CommandEnv, UnchangedInheritsAsIs) {
  proc::CommandEnv env;
  // None stands for "no changes", which differs from a captured map that happens to equal the
  // inherited environment.
  EXPECT_TRUE(env.capture_if_changed().is_none());
  EXPECT_FALSE(env.have_changed_path());
}

TEST(CommandEnv, ChangesApplyOverTheInheritedSnapshotInNameOrder) {
  ::setenv("ZORV_CE_KEEP", "k", 1);
  ::setenv("ZORV_CE_DROP", "d", 1);
  proc::CommandEnv env;
  env.set(o("ZORV_CE_B"), o("2"));
  env.set(o("ZORV_CE_A"), o("1"));
  env.set(o("ZORV_CE_B"), o("3"));  // the later change wins
  env.remove(o("ZORV_CE_DROP"));
  EXPECT_FALSE(env.have_changed_path());
  proc::EnvMap m = env.capture_if_changed().unwrap();
  std::vector<std::pair<std::string, std::string>> got = entries(m);
  // Returns a pointer into got, or null when the name is absent; got must stay unmodified while
  // such a pointer is in use.
  auto find = [&](const std::string& k) -> const std::string* {
    for (auto& e : got)
      if (e.first == k) return &e.second;
    return nullptr;
  };
  // Shows that inherited variables survive next to the changes. The later lookups of A and B are
  // dereferenced directly.
  ASSERT_NE(find("ZORV_CE_KEEP"), nullptr);
  EXPECT_EQ(*find("ZORV_CE_A"), "1");
  EXPECT_EQ(*find("ZORV_CE_B"), "3");
  EXPECT_EQ(find("ZORV_CE_DROP"), nullptr);
  // Strictly less also rules out a name that appears twice.
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1].first, got[i].first);
  ::unsetenv("ZORV_CE_KEEP");
  ::unsetenv("ZORV_CE_DROP");
}

TEST(CommandEnv, ClearThenSetAndRemove) {
  proc::CommandEnv env;
  env.set(o("BEFORE"), o("x"));
  env.clear();
  // Clearing counts as a change to PATH although no call named it, since the inherited value is
  // dropped too.
  EXPECT_TRUE(env.have_changed_path());
  EXPECT_TRUE(env.changes().is_empty());
  env.set(o("Z"), o("1"));
  env.set(o("A"), o("2"));
  env.set(o("GONE"), o("3"));
  // After a clear, removing forgets the pending entry instead of recording a removal.
  env.remove(o("GONE"));
  env.remove(o("NEVER"));
  // Three names were set after the clear and GONE was taken back, which leaves A and Z; removing
  // NEVER, which was not pending, adds nothing.
  EXPECT_EQ(env.changes().len(), 2u);
  const std::vector<std::pair<std::string, std::string>> expected = {{"A", "2"}, {"Z", "1"}};
  // Equality with the full list also proves that nothing inherited got through.
  EXPECT_EQ(entries(env.capture_if_changed().unwrap()), expected);
}

TEST(CommandEnv, NamingPathMarksItChanged) {
  struct Case {
    const char* key;
    bool remove;
    bool changed;
  };
  // Setting and removing both count, but only for the exact name: a longer name or another letter
  // case does not.
  const Case cases[] = {{"PATH", false, true}, {"PATH", true, true}, {"PATHX", false, false}, {"path", false, false}};
  for (const Case& c : cases) {
    proc::CommandEnv env;
    if (c.remove) env.remove(o(c.key));
    else env.set(o(c.key), o("/bin"));
    EXPECT_EQ(env.have_changed_path(), c.changed) << c.key;
  }
}
