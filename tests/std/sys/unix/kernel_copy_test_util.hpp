// Shared by the kernel-copy tests: a seam that counts the three kernel calls and
// fails them on request, temporary directories on the work disk and on tmpfs, and
// pipes and socket pairs with a thread at the far end.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "zorv/std/sys/unix/kernel_copy.hpp"

namespace kc_test {

namespace kc = zorv::sys::unix_::kernel_copy;
using zorv::usize;

enum Call { COPY_FILE_RANGE = 0, SENDFILE = 1, SPLICE = 2 };

// What one kernel call does under the seam: the calls are counted (the probe of
// copy_file_range is call 1); from call `fail_from` on they fail with `fail_errno`
// (0: never), the others go to the real call asked for at most `max_chunk` bytes.
// `eintr_at` fails that one call with EINTR. `bytes` adds up what the real calls
// copied.
struct CallScript {
  int calls = 0;
  zorv::u64 bytes = 0;
  int fail_errno = 0;
  int fail_from = 1;
  int eintr_at = 0;
  usize max_chunk = SIZE_MAX;
};

inline CallScript SCRIPT[3];
inline kc::internal::Calls REAL;

inline bool scripted_failure(Call c) {
  CallScript& s = SCRIPT[c];
  ++s.calls;
  if (s.calls == s.eintr_at) {
    errno = EINTR;
    return true;
  }
  if (s.fail_errno != 0 && s.calls >= s.fail_from) {
    errno = s.fail_errno;
    return true;
  }
  return false;
}
inline usize clamp(Call c, usize len) { return len < SCRIPT[c].max_chunk ? len : SCRIPT[c].max_chunk; }
inline ssize_t counted(Call c, ssize_t r) {
  if (r > 0) SCRIPT[c].bytes += zorv::u64(r);
  return r;
}

inline ssize_t fake_copy_file_range(int a, loff_t* ao, int b, loff_t* bo, usize len, unsigned flags) {
  if (scripted_failure(COPY_FILE_RANGE)) return -1;
  return counted(COPY_FILE_RANGE, REAL.copy_file_range(a, ao, b, bo, clamp(COPY_FILE_RANGE, len), flags));
}
inline ssize_t fake_sendfile(int out, int in, off_t* off, usize len) {
  if (scripted_failure(SENDFILE)) return -1;
  return counted(SENDFILE, REAL.sendfile(out, in, off, clamp(SENDFILE, len)));
}
inline ssize_t fake_splice(int a, loff_t* ao, int b, loff_t* bo, usize len, unsigned flags) {
  if (scripted_failure(SPLICE)) return -1;
  return counted(SPLICE, REAL.splice(a, ao, b, bo, clamp(SPLICE, len), flags));
}

// Installs the counting calls with fresh scripts and fresh availability flags;
// restores the real calls and the flags when it goes.
class Seam {
 public:
  Seam() {
    for (CallScript& s : SCRIPT) s = CallScript();
    REAL = kc::internal::real_calls();
    kc::internal::reset_availability();
    kc::internal::set_calls(kc::internal::Calls{&fake_copy_file_range, &fake_sendfile, &fake_splice});
  }
  ~Seam() {
    kc::internal::set_calls(kc::internal::real_calls());
    kc::internal::reset_availability();
  }
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  // Makes `c` fail with `err` from its `from`-th call on.
  static void fail(Call c, int err, int from = 1) {
    SCRIPT[c].fail_errno = err;
    SCRIPT[c].fail_from = from;
  }
  static int calls(Call c) { return SCRIPT[c].calls; }
  static zorv::u64 bytes(Call c) { return SCRIPT[c].bytes; }
};

inline bool is_tmpfs(const std::string& dir) {
  struct statfs s;
  return ::statfs(dir.c_str(), &s) == 0 && s.f_type == 0x01021994;  // TMPFS_MAGIC
}

// A fresh directory, removed with everything in it at the end: on the work disk
// (below the current directory, where the tests run, unless that is tmpfs too; then
// $TMPDIR or /tmp) or on tmpfs (/dev/shm).
class TempDir {
 public:
  enum Where { DISK, TMPFS };
  explicit TempDir(Where where) {
    std::string base = ".";
    if (where == TMPFS) base = "/dev/shm";
    else if (is_tmpfs(base)) {
      const char* t = std::getenv("TMPDIR");
      base = t && *t ? t : "/tmp";
    }
    std::string t = base + "/zorv_kcopy_XXXXXX";
    if (::mkdtemp(t.data()) != nullptr) path_ = t;
  }
  ~TempDir() {
    if (!path_.empty()) (void)std::system(("rm -rf '" + path_ + "'").c_str());
  }
  bool ok() const { return !path_.empty(); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

// `n` pseudo-random bytes (fixed seed), so a misplaced block shows.
inline std::string random_bytes(usize n, unsigned seed = 7) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (usize i = 0; i < n; ++i) s[i] = char(rng() >> 56);
  return s;
}

inline void write_file(const std::string& path, const std::string& contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_NE(fd, -1) << path;
  usize done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    ASSERT_GT(n, 0);
    done += usize(n);
  }
  ::close(fd);
}

inline std::string read_fd_to_end(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buf, usize(n));
  }
}

inline std::string read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return "<missing>";
  std::string s = read_fd_to_end(fd);
  ::close(fd);
  return s;
}

// A thread that reads descriptor `fd` to its end into `out`, then closes it.
class Drain {
 public:
  explicit Drain(int fd) : t_([this, fd] {
      out_ = read_fd_to_end(fd);
      ::close(fd);
    }) {}
  // Waits for the end of input.
  const std::string& join() {
    if (t_.joinable()) t_.join();
    return out_;
  }
  ~Drain() { join(); }

 private:
  std::string out_;
  std::thread t_;
};

// A thread that writes `data` to descriptor `fd`, then closes it.
class Feed {
 public:
  Feed(int fd, std::string data) : data_(std::move(data)), t_([this, fd] {
      usize done = 0;
      while (done < data_.size()) {
        ssize_t n = ::write(fd, data_.data() + done, data_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += usize(n);
      }
      ::close(fd);
    }) {}
  ~Feed() {
    if (t_.joinable()) t_.join();
  }

 private:
  std::string data_;
  std::thread t_;
};

}  // namespace kc_test
