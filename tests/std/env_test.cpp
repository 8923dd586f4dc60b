#include "zorv/std/env.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zorv/alloc/fmt.hpp"

namespace {
// This process's arguments as the kernel recorded them.
std::vector<std::string> cmdline() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      out.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return out;
}
std::string s(zorv::Str v) { return std::string(v); }
}  // namespace

// The library captured the arguments when it was loaded, whatever main this
// program has. GoogleTest removes its own flags from the argument vector in place,
// so what the library sees is the command line without them.
TEST(Env, ArgsAreTheProcessArgumentsInOrder) {
  std::vector<std::string> expected;
  for (const std::string& a : cmdline())
    if (a.rfind("--gtest_", 0) != 0) expected.push_back(a);
  ASSERT_FALSE(expected.empty());

  zorv::env::ArgsOs os = zorv::env::args_os();
  EXPECT_EQ(os.len(), expected.size());
  auto [lower, upper] = os.size_hint();
  EXPECT_EQ(lower, expected.size());
  EXPECT_EQ(upper.unwrap(), expected.size());
  std::vector<std::string> got;
  for (zorv::ffi::OsString& a : os) got.push_back(s(a.to_str().unwrap()));
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(os.is_empty());
  EXPECT_TRUE(os.next().is_none());

  std::vector<std::string> text;
  for (zorv::String& a : zorv::env::args()) text.push_back(s(a));
  EXPECT_EQ(text, expected);
}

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
  std::string all = "Args { inner: [";
  for (size_t i = 0; i < expected.size(); ++i)
    all += (i ? ", " : "") + s(zorv::format("{:?}", zorv::Str(expected[i])));
  EXPECT_EQ(s(zorv::format("{:?}", args)), all + "] }");
  while (args.next()) {
  }
  EXPECT_EQ(s(zorv::format("{:?}", args)), "Args { inner: [] }");
  zorv::env::ArgsOs os = zorv::env::args_os();
  os.next();
  EXPECT_EQ(s(zorv::format("{:?}", os)).rfind("ArgsOs { inner: [", 0), 0u);
}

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
