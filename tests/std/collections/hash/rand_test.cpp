// The random source under the hash keys (zorv/std/sys/unix/rand.*): the real kernel
// call, and each failure of `getrandom` forced through the platform layer's test
// seam, with a file of known bytes standing in for /dev/urandom so that the fallback
// can be seen.
#include "zorv/std/sys/unix/rand.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

using zorv::u8;
using zorv::usize;
namespace rand = zorv::sys::unix_::rand;

// The stand-in's script: the error of each call in turn (0 for success), and how
// many bytes a successful call gives at most. Successful calls write the bytes
// 0x80, 0x81, ... continuing across calls.
struct Script {
  std::vector<int> errors;
  usize max_per_call = ~usize(0);
  usize calls = 0;
  u8 next_byte = 0x80;
};
Script* SCRIPT = nullptr;

zorv::isize scripted_getrandom(void* buf, usize len, unsigned flags) {
  EXPECT_EQ(flags, 1u) << "getrandom must be asked with GRND_NONBLOCK";
  Script& s = *SCRIPT;
  int err = s.calls < s.errors.size() ? s.errors[s.calls] : 0;
  ++s.calls;
  if (err != 0) {
    errno = err;
    return -1;
  }
  usize n = len < s.max_per_call ? len : s.max_per_call;
  for (usize i = 0; i < n; ++i) static_cast<u8*>(buf)[i] = s.next_byte++;
  return zorv::isize(n);
}

std::string temp_file(const std::vector<u8>& contents) {
  char path[] = "/tmp/zorv_rand_test_XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, contents.data(), contents.size()), zorv::isize(contents.size()));
  ::close(fd);
  return path;
}

usize open_descriptors() {
  usize n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

// Installs the stand-in and a known "urandom" file; restores everything afterwards.
class RandFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    for (usize i = 0; i < 64; ++i) file_bytes_.push_back(u8(0x10 + i));
    path_ = temp_file(file_bytes_);
    SCRIPT = &script_;
    rand::internal::reset_getrandom_unavailable();
    rand::internal::set_getrandom(&scripted_getrandom);
    rand::internal::set_urandom_path(path_.c_str());
  }
  void TearDown() override {
    rand::internal::set_getrandom(nullptr);
    rand::internal::set_urandom_path(nullptr);
    rand::internal::reset_getrandom_unavailable();
    SCRIPT = nullptr;
    ::unlink(path_.c_str());
  }
  std::vector<u8> fill(usize n) {
    std::vector<u8> buf(n, 0);
    rand::imp::fill_bytes(zorv::Slice<u8>(buf.data(), n));
    return buf;
  }
  std::vector<u8> from_file(usize n) { return std::vector<u8>(file_bytes_.begin(), file_bytes_.begin() + zorv::isize(n)); }
  static std::vector<u8> scripted(u8 first, usize n) {
    std::vector<u8> v;
    for (usize i = 0; i < n; ++i) v.push_back(u8(first + i));
    return v;
  }

  Script script_;
  std::vector<u8> file_bytes_;
  std::string path_;
};

// ENOSYS and EPERM mean the kernel refuses getrandom for good: the file serves this
// call and, without asking the kernel again, every later one.
TEST_F(RandFallback, RefusalFallsBackAndIsRemembered) {
  for (int err : {ENOSYS, EPERM}) {
    SCOPED_TRACE(err);
    script_ = Script{{err}};
    rand::internal::reset_getrandom_unavailable();
    EXPECT_EQ(fill(16), from_file(16));
    EXPECT_EQ(script_.calls, 1u);
    EXPECT_TRUE(rand::internal::getrandom_unavailable());
    EXPECT_EQ(fill(24), from_file(24));
    EXPECT_EQ(script_.calls, 1u);
  }
}

// EAGAIN (pool not initialised) falls back for this call only.
TEST_F(RandFallback, WouldBlockFallsBackOnce) {
  script_ = Script{{EAGAIN}};
  EXPECT_EQ(fill(16), from_file(16));
  EXPECT_FALSE(rand::internal::getrandom_unavailable());
  EXPECT_EQ(fill(4), scripted(0x80, 4));
  EXPECT_EQ(script_.calls, 2u);
}

// EINTR is asked again; short results continue at the unfilled rest.
TEST_F(RandFallback, InterruptedAndShortCallsContinue) {
  script_ = Script{{EINTR, 0, EINTR, 0}};
  script_.max_per_call = 5;
  EXPECT_EQ(fill(16), scripted(0x80, 16));
  EXPECT_EQ(script_.calls, 2u + 4u);  // two interruptions, then 5 + 5 + 5 + 1 bytes
  EXPECT_FALSE(rand::internal::getrandom_unavailable());
}

TEST_F(RandFallback, FallbackClosesItsDescriptor) {
  script_ = Script{{EAGAIN, EAGAIN, EAGAIN}};
  usize before = open_descriptors();
  for (int i = 0; i < 3; ++i) fill(8);
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(RandFallback, KeysAreTheFirstAndNextEightBytes) {
  auto [k0, k1] = rand::hashmap_random_keys();
  EXPECT_EQ(k0, 0x8786858483828180ull);
  EXPECT_EQ(k1, 0x8f8e8d8c8b8a8988ull);
  EXPECT_EQ(script_.calls, 1u);
}

using RandFallbackDeathTest = RandFallback;

TEST_F(RandFallbackDeathTest, UnexpectedErrorPanics) {
  script_ = Script{{EINVAL}};
  EXPECT_DEATH(fill(8), "panicked at 'unexpected getrandom error: 22', zorv/std/sys/unix/rand:[0-9]+:[0-9]+");
}

TEST_F(RandFallbackDeathTest, MissingFilePanics) {
  script_ = Script{{ENOSYS}};
  rand::internal::set_urandom_path("/nonexistent/zorv-urandom");
  EXPECT_DEATH(fill(8),
               "panicked at 'failed to open /dev/urandom: Os \\{ code: 2, kind: NotFound, message: \"No such file or "
               "directory\" \\}', zorv/std/sys/unix/rand:");
}

TEST_F(RandFallbackDeathTest, ShortFilePanics) {
  script_ = Script{{ENOSYS}};
  std::string short_file = temp_file({1, 2, 3});
  rand::internal::set_urandom_path(short_file.c_str());
  EXPECT_DEATH(fill(8),
               "panicked at 'failed to read /dev/urandom: Custom \\{ kind: UnexpectedEof, error: \"failed to fill "
               "whole buffer\" \\}', zorv/std/sys/unix/rand:");
  ::unlink(short_file.c_str());
}

bool all_zero(const std::vector<u8>& v) {
  for (u8 b : v)
    if (b != 0) return false;
  return true;
}

// The real sources: the kernel call, and the real /dev/urandom behind a refused call.
TEST(Rand, RealSourcesFillTheWholeBuffer) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    Script script{{ENOSYS}};
    if (refused) {
      SCRIPT = &script;
      rand::internal::set_getrandom(&scripted_getrandom);
    }
    // The last bytes too: a buffer filled only in part would end in zeros.
    std::vector<u8> a(100000, 0), b(100000, 0);
    rand::imp::fill_bytes(zorv::Slice<u8>(a.data(), a.size()));
    rand::imp::fill_bytes(zorv::Slice<u8>(b.data(), b.size()));
    EXPECT_FALSE(all_zero(std::vector<u8>(a.end() - 64, a.end())));
    EXPECT_NE(a, b);
    std::vector<u8> one(1, 0), two(1, 0);
    usize differ = 0;
    for (int i = 0; i < 64; ++i) {
      rand::imp::fill_bytes(zorv::Slice<u8>(one.data(), 1));
      rand::imp::fill_bytes(zorv::Slice<u8>(two.data(), 1));
      differ += one != two;
    }
    EXPECT_GT(differ, 32u);
    rand::internal::set_getrandom(nullptr);
    rand::internal::reset_getrandom_unavailable();
    SCRIPT = nullptr;
  }
}

TEST(Rand, RealKeysDiffer) {
  auto a = rand::hashmap_random_keys();
  auto b = rand::hashmap_random_keys();
  EXPECT_NE(a, b);
  EXPECT_NE(a.first, a.second);
}

}  // namespace
