// The file-system module from whole programs: the recursive removal under attack and
// metadata with statx blocked by a sandbox.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "harness.hpp"

using harness::run_program;

namespace {
// Gives each test a fresh directory and deletes it with everything inside when the object leaves
// scope, so it is declared before the program runs in it.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the trailing XXXXXX in place, so the
    // template must be a writable string.
    std::string t = std::string(base && *base ? base : "/tmp") + "/zorv_fsprog_XXXXXX";
    if (mkdtemp(t.data()) == nullptr) abort();
    path = t;
  }
  ~TempDir() { (void)system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};
}  // namespace

TEST(FsProgram, RemoveDirAllNeverLeavesItsTreeWhileDirectoriesTurnIntoLinks) {
  TempDir tmp;
  auto r = run_program("fs_tree", {.args = {"remove-race", tmp.path, "200"}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // The count covers 41 checks: 20 files in outside, 20 in outside/sub, and the sub directory
  // itself.
  EXPECT_NE(r.out.find("missing outside: 0\n"), std::string::npos) << r.out;
}

TEST(FsProgram, MetadataFallsBackToStatWhenStatxIsRefused) {
  TempDir tmp;
  auto r = run_program("fs_tree", {.args = {"statx-blocked", tmp.path}});
  // This has to precede the status check, because the program returns 2 when it cannot install the
  // filter.
  if (r.out == "seccomp unavailable\n") GTEST_SKIP() << "no seccomp filters here";
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  const std::string none = "creation time is not available on this platform currently";
  // The file holds "12345", hence 5; symlink_metadata describes the link itself, whose length is
  // that of its target "file", hence 4.
  EXPECT_EQ(r.out, "metadata: len 5, created: " + none + "\nsymlink_metadata: len 4, created: " + none +
                       "\nfile: len 5, created: " + none + "\nentry: len 5, created: " + none +
                       "\nmissing: error No such file or directory (os error 2)\n");
}

TEST(FsProgram, MetadataHasBirthTimeThroughStatx) {
  TempDir tmp;
  auto r = run_program("fs_tree", {.args = {"statx", tmp.path}});
  EXPECT_EQ(r.exit_code(), 0) << r.describe();
  // The work disk and tmpfs both keep birth times on the kernels this runs on.
  EXPECT_EQ(r.out,
            "metadata: len 5, created: yes\nsymlink_metadata: len 4, created: yes\nfile: len 5, created: yes\n"
            "entry: len 5, created: yes\nmissing: error No such file or directory (os error 2)\n");
}
