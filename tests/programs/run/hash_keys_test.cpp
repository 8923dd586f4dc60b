// Keyed hashing seen from outside: the user guide's example, whose fixed-key digest is
// the same in every process and whose random-key digest is not. The program is
// tests/programs/hash_keys.cpp.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness.hpp"

using harness::run_program;

TEST(HashKeysProgram, GuideExample) {
  std::set<std::string> keyed;
  for (int i = 0; i < 3; ++i) {
    auto r = run_program("hash_keys", {});
    ASSERT_EQ(r.exit_code(), 0) << r.describe();
    EXPECT_EQ(r.err, "");
    const std::string head =
        "apple: 2, pear: 1\n"
        "origin\n"
        "fixed: 0x252b2790990ee586\n"  // SipHash-1-3, keys 0 and 0, of "apple" and 0xff
        "keyed: 0x";
    ASSERT_EQ(r.out.substr(0, head.size()), head) << r.out;
    keyed.insert(r.out.substr(head.size()));
  }
  // Every process draws fresh keys.
  EXPECT_EQ(keyed.size(), 3u);
}
