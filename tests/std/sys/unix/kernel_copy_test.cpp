// sys::unix_::kernel_copy: the descriptor classification, copy_regular_files and
// sendfile_splice over real files (work disk and tmpfs), pipes and sockets, with the
// kernel calls failed through the test seam.
#include <gtest/gtest.h>

#include <sys/sendfile.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "tests/std/sys/unix/kernel_copy_test_util.hpp"
#include "zorv/alloc/fmt.hpp"

using namespace kc_test;
using kc::CopyResult;
using kc::FdMeta;
using kc::SpliceMode;
using zorv::u64;
using zorv::u8;

namespace {

using Kind = CopyResult::Kind;

FdMeta meta_of(unsigned mode, long long size) {
  struct stat64 st;
  std::memset(&st, 0, sizeof st);
  st.st_mode = mode;
  st.st_size = size;
  return FdMeta::metadata(zorv::sys::unix_::fs::FileAttr(st));
}

std::string debug(const CopyResult& r) {
  zorv::String s = zorv::format("{:?}", r);
  return std::string(s.as_str().data(), s.len());
}

// An open descriptor, closed at the end.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const std::string& path, int flags) : fd(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
  ~Fd() {
    if (fd != -1) ::close(fd);
  }
  Fd(const Fd&) = delete;
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

struct PipeFds {
  int r, w;
};
PipeFds make_pipe() {
  int p[2];
  EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
  return {p[0], p[1]};
}

}  // namespace

// The three predicates for every kind of descriptor description.
TEST(KernelCopyFdMeta, PredicatesByKind) {
  struct Case {
    const char* what;
    FdMeta meta;
    bool fifo, sendfile_source, cfr_candidate;
  } cases[] = {
      {"regular file with content", meta_of(S_IFREG | 0644, 10), false, true, true},
      {"regular file of size 0", meta_of(S_IFREG | 0644, 0), false, false, false},
      {"block device", meta_of(S_IFBLK | 0660, 0), false, true, false},
      {"fifo", meta_of(S_IFIFO | 0600, 0), true, false, false},
      {"directory", meta_of(S_IFDIR | 0755, 4096), false, false, false},
      {"character device", meta_of(S_IFCHR | 0666, 0), false, false, false},
      {"socket metadata", meta_of(S_IFSOCK | 0777, 0), false, false, false},
      {"Socket", FdMeta::socket(), false, false, false},
      {"Pipe", FdMeta::pipe(), true, false, false},
      {"NoneObtained", FdMeta::none_obtained(), true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.meta.maybe_fifo(), c.fifo) << c.what;
    EXPECT_EQ(c.meta.potential_sendfile_source(), c.sendfile_source) << c.what;
    EXPECT_EQ(c.meta.copy_file_range_candidate(), c.cfr_candidate) << c.what;
  }
}

TEST(KernelCopyFdMeta, OfRealDescriptors) {
  TempDir dir(TempDir::DISK);
  ASSERT_TRUE(dir.ok());
  write_file(dir / "a", "abc");
  Fd f(dir / "a", O_RDONLY);
  FdMeta m = FdMeta::of_fd(f.fd);
  ASSERT_EQ(m.kind(), FdMeta::Kind::Metadata);
  EXPECT_EQ(m.attr()->size(), 3u);
  EXPECT_TRUE(m.copy_file_range_candidate());

  PipeFds p = make_pipe();
  Fd pr(p.r), pw(p.w);
  EXPECT_TRUE(FdMeta::of_fd(p.r).maybe_fifo());
  EXPECT_EQ(FdMeta::of_fd(p.r).kind(), FdMeta::Kind::Metadata);

  const int closed = f.release();
  ::close(closed);
  EXPECT_EQ(FdMeta::of_fd(closed).kind(), FdMeta::Kind::NoneObtained);
  EXPECT_EQ(FdMeta::of_fd(closed).attr(), nullptr);
}

// A closed descriptor is no copy end; an open one is, as source with its
// attributes and as destination with nothing queried.
TEST(KernelCopyFdMeta, StdStreamParams) {
  PipeFds p = make_pipe();
  Fd pw(p.w);
  kc::CopyParams src = kc::std_stream_params(p.r, true);
  ASSERT_TRUE(src.fd.is_some());
  EXPECT_EQ(*src.fd, p.r);
  EXPECT_TRUE(src.meta.maybe_fifo());
  EXPECT_EQ(src.meta.kind(), FdMeta::Kind::Metadata);
  kc::CopyParams dst = kc::std_stream_params(p.w, false);
  ASSERT_TRUE(dst.fd.is_some());
  EXPECT_EQ(*dst.fd, p.w);
  EXPECT_EQ(dst.meta.kind(), FdMeta::Kind::NoneObtained);
  ::close(p.r);
  EXPECT_TRUE(kc::std_stream_params(p.r, true).fd.is_none());
  EXPECT_TRUE(kc::std_stream_params(p.r, false).fd.is_none());
}

TEST(KernelCopyResult, DebugForms) {
  EXPECT_EQ(debug(CopyResult::ended(5)), "Ended(5)");
  EXPECT_EQ(debug(CopyResult::fallback(0)), "Fallback(0)");
  EXPECT_EQ(debug(CopyResult::error(zorv::io::Error::from_raw_os_error(EIO), 7)).rfind("Error(Os { code: 5", 0), 0u);
}

// ---- copy_regular_files -------------------------------------------------------------

// Whole copies within one file system (the work disk, tmpfs) and across them; the
// copied bytes compared, the positions left at the end.
TEST(KernelCopyRegularFiles, SameAndDifferentFileSystems) {
  TempDir disk(TempDir::DISK), shm(TempDir::TMPFS);
  ASSERT_TRUE(disk.ok());
  if (!shm.ok() || !is_tmpfs(shm.str())) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::string data = random_bytes(3 * 1024 * 1024 + 17);
  write_file(disk / "src", data);
  write_file(shm / "src", data);

  struct Case {
    const char* what;
    std::string from, to;
    bool same_fs;
  } cases[] = {
      {"disk to disk", disk / "src", disk / "dst", true},
      {"tmpfs to tmpfs", shm / "src", shm / "dst", true},
      {"tmpfs to disk", shm / "src", disk / "from_shm", false},
      {"disk to tmpfs", disk / "src", shm / "from_disk", false},
  };
  Seam seam;
  for (const Case& c : cases) {
    Fd in(c.from, O_RDONLY), out(c.to, O_WRONLY | O_CREAT | O_TRUNC);
    CopyResult r = kc::copy_regular_files(in.fd, out.fd, ~u64(0));
    if (c.same_fs) {
      EXPECT_EQ(r.kind(), Kind::Ended) << c.what << ": " << debug(r);
      EXPECT_EQ(r.bytes(), data.size()) << c.what;
      EXPECT_EQ(read_file(c.to), data) << c.what;
      EXPECT_EQ(::lseek(in.fd, 0, SEEK_CUR), off_t(data.size())) << c.what;
    } else if (r.kind() == Kind::Fallback) {
      // Kernels since 5.19 refuse to copy between different file systems (EXDEV).
      EXPECT_EQ(r.bytes(), 0u) << c.what;
      EXPECT_EQ(::lseek(in.fd, 0, SEEK_CUR), 0) << c.what;
    } else {
      EXPECT_EQ(r.kind(), Kind::Ended) << c.what << ": " << debug(r);
      EXPECT_EQ(read_file(c.to), data) << c.what;
    }
    // Refusing a pair never marks the call unavailable.
    EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(), 2) << c.what;
  }
}

// A limit stops the copy there; a limit of 0 makes no call once the probe is done; a
// source with no bytes left or a size of 0 gives Fallback(0), never Ended(0).
TEST(KernelCopyRegularFiles, LimitsAndEmptySources) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  const std::string data = random_bytes(100000);
  write_file(disk / "src", data);
  write_file(disk / "empty", "");
  Seam seam;

  Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
  CopyResult r = kc::copy_regular_files(in.fd, out.fd, 12345);
  EXPECT_EQ(debug(r), "Ended(12345)");
  EXPECT_EQ(read_file(disk / "dst"), data.substr(0, 12345));
  EXPECT_EQ(Seam::calls(COPY_FILE_RANGE), 2);  // the probe and one copy

  EXPECT_EQ(debug(kc::copy_regular_files(in.fd, out.fd, 0)), "Ended(0)");
  EXPECT_EQ(Seam::calls(COPY_FILE_RANGE), 2);

  // The rest, in 4096-byte calls.
  SCRIPT[COPY_FILE_RANGE].max_chunk = 4096;
  r = kc::copy_regular_files(in.fd, out.fd, ~u64(0));
  EXPECT_EQ(r.kind(), Kind::Ended);
  EXPECT_EQ(r.bytes(), data.size() - 12345);
  EXPECT_EQ(read_file(disk / "dst"), data);

  // At the end of the source: the first call copies nothing.
  EXPECT_EQ(debug(kc::copy_regular_files(in.fd, out.fd, ~u64(0))), "Fallback(0)");
  Fd empty(disk / "empty", O_RDONLY);
  EXPECT_EQ(debug(kc::copy_regular_files(empty.fd, out.fd, ~u64(0))), "Fallback(0)");
}

// The probe: EBADF means the call exists; anything else marks it unavailable, and
// then no copy makes a call at all.
TEST(KernelCopyRegularFiles, ProbeOutcomes) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  write_file(disk / "src", "some bytes");
  struct Case {
    int probe_errno;
    u8 flag;
  } cases[] = {{ENOSYS, 1}, {EPERM, 1}, {EACCES, 1}, {0, 2}};
  for (const Case& c : cases) {
    Seam seam;
    if (c.probe_errno != 0) Seam::fail(COPY_FILE_RANGE, c.probe_errno);
    Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
    CopyResult r = kc::copy_regular_files(in.fd, out.fd, ~u64(0));
    EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(), c.flag) << c.probe_errno;
    if (c.flag == 1) {
      EXPECT_EQ(debug(r), "Fallback(0)");
      EXPECT_EQ(debug(kc::copy_regular_files(in.fd, out.fd, ~u64(0))), "Fallback(0)");
      EXPECT_EQ(Seam::calls(COPY_FILE_RANGE), 1) << "only the probe";
      EXPECT_EQ(read_file(disk / "dst"), "");
    } else {
      EXPECT_EQ(debug(r), "Ended(10)");
    }
  }
}

// A probe that succeeds is not trusted either.
TEST(KernelCopyRegularFiles, ProbeThatSucceedsMarksUnavailable) {
  Seam seam;
  kc::internal::set_calls(kc::internal::Calls{
      [](int, loff_t*, int, loff_t*, usize, unsigned) -> ssize_t { return 1; }, REAL.sendfile, REAL.splice});
  EXPECT_EQ(debug(kc::copy_regular_files(0, 1, 10)), "Fallback(0)");
  EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(), 1);
}

// Errors of the first call: which fall back (without marking the call unavailable),
// which are errors; EOVERFLOW after some bytes falls back with their count, and
// EINTR is retried.
TEST(KernelCopyRegularFiles, ErrorsOfTheCopyCalls) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  const std::string data = random_bytes(20000);
  write_file(disk / "src", data);
  struct Case {
    int err;
    int from;  // the failing call (1 is the probe)
    usize chunk;
    const char* expect;
  } cases[] = {
      {EXDEV, 2, SIZE_MAX, "Fallback(0)"},      {EINVAL, 2, SIZE_MAX, "Fallback(0)"},
      {EOPNOTSUPP, 2, SIZE_MAX, "Fallback(0)"}, {ENOSYS, 2, SIZE_MAX, "Fallback(0)"},
      {EPERM, 2, SIZE_MAX, "Fallback(0)"},      {EBADF, 2, SIZE_MAX, "Fallback(0)"},
      {EOVERFLOW, 3, 4096, "Fallback(4096)"},   {EIO, 2, SIZE_MAX, "Error(Os { code: 5"},
      {EIO, 4, 4096, "Error(Os { code: 5"},     {EBADF, 3, 4096, "Error(Os { code: 9"},
  };
  for (const Case& c : cases) {
    Seam seam;
    Seam::fail(COPY_FILE_RANGE, c.err, c.from);
    SCRIPT[COPY_FILE_RANGE].max_chunk = c.chunk;
    Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
    CopyResult r = kc::copy_regular_files(in.fd, out.fd, ~u64(0));
    const std::string got = debug(r);
    EXPECT_EQ(got.rfind(c.expect, 0), 0u) << c.err << " at call " << c.from << ": " << got;
    EXPECT_EQ(r.bytes(), c.from == 2 ? 0u : u64(c.from - 2) * 4096) << got;
    EXPECT_EQ(read_file(disk / "dst"), data.substr(0, r.bytes()));
    EXPECT_EQ(kc::HAS_COPY_FILE_RANGE.load(), 2) << c.err;
  }

  Seam seam;
  SCRIPT[COPY_FILE_RANGE].eintr_at = 3;
  SCRIPT[COPY_FILE_RANGE].max_chunk = 4096;
  Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_EQ(debug(kc::copy_regular_files(in.fd, out.fd, ~u64(0))), "Ended(20000)");
  EXPECT_EQ(read_file(disk / "dst"), data);
}

// A writer opened to append is refused with EBADF by the kernel: a fallback, so
// the buffered loop can append.
TEST(KernelCopyRegularFiles, AppendingWriterFallsBack) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  write_file(disk / "src", "payload");
  write_file(disk / "dst", "head:");
  Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_APPEND);
  EXPECT_EQ(debug(kc::copy_regular_files(in.fd, out.fd, ~u64(0))), "Fallback(0)");
  EXPECT_EQ(::lseek(in.fd, 0, SEEK_CUR), 0);
}

TEST(KernelCopyRegularFilesDeathTest, RefusalAfterBytesIsAnAssertion) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  write_file(disk / "src", random_bytes(10000));
  auto refused_after_bytes = [&] {
    Seam seam;
    Seam::fail(COPY_FILE_RANGE, EXDEV, 3);
    SCRIPT[COPY_FILE_RANGE].max_chunk = 4096;
    Fd in(disk / "src", O_RDONLY);
    Fd out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
    (void)kc::copy_regular_files(in.fd, out.fd, ~u64(0));
  };
  EXPECT_DEATH(refused_after_bytes(),
      "assertion failed: `\\(left == right\\)`\n  left: `4096`,\n right: `0`");
}

// ---- sendfile_splice ----------------------------------------------------------------

// Every pairing each mode serves, with the bytes compared at the far end: sendfile
// from a file to a file, a pipe and a socket; splice from a file into a pipe, from a
// pipe into a file and into a socket.
TEST(KernelCopySendfileSplice, CopiesBetweenFilesPipesAndSockets) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  const std::string data = random_bytes(1024 * 1024 + 3);
  write_file(disk / "src", data);
  enum End { FILE_END, PIPE_END, SOCKET_END };
  struct Case {
    SpliceMode mode;
    End from, to;
  } cases[] = {
      {SpliceMode::Sendfile, FILE_END, FILE_END},   {SpliceMode::Sendfile, FILE_END, PIPE_END},
      {SpliceMode::Sendfile, FILE_END, SOCKET_END}, {SpliceMode::Splice, FILE_END, PIPE_END},
      {SpliceMode::Splice, PIPE_END, FILE_END},     {SpliceMode::Splice, PIPE_END, SOCKET_END},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.mode == SpliceMode::Sendfile ? "sendfile " : "splice ") +
                             std::to_string(int(c.from)) + " to " + std::to_string(int(c.to));
    Seam seam;
    int reader = -1, writer = -1;
    std::optional<Feed> feed;
    std::optional<Drain> drain;
    if (c.from == FILE_END) reader = ::open((disk / "src").c_str(), O_RDONLY | O_CLOEXEC);
    else {
      PipeFds p = make_pipe();
      reader = p.r;
      feed.emplace(p.w, data);
    }
    if (c.to == FILE_END) writer = ::open((disk / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    else if (c.to == PIPE_END) {
      PipeFds p = make_pipe();
      writer = p.w;
      drain.emplace(p.r);
    } else {
      int sv[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
      writer = sv[0];
      drain.emplace(sv[1]);
    }
    CopyResult r = kc::sendfile_splice(c.mode, reader, writer, ~u64(0));
    ::close(writer);
    ::close(reader);
    EXPECT_EQ(r.kind(), Kind::Ended) << what << ": " << debug(r);
    EXPECT_EQ(r.bytes(), data.size()) << what;
    EXPECT_GT(Seam::calls(c.mode == SpliceMode::Sendfile ? SENDFILE : SPLICE), 0) << what;
    EXPECT_EQ(drain ? drain->join() : read_file(disk / "dst"), data) << what;
  }
}

TEST(KernelCopySendfileSplice, LimitIsKept) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  const std::string data = random_bytes(50000);
  write_file(disk / "src", data);
  for (SpliceMode mode : {SpliceMode::Sendfile, SpliceMode::Splice}) {
    Seam seam;
    PipeFds p = make_pipe();
    Drain drain(p.r);
    Fd in(disk / "src", O_RDONLY);
    SCRIPT[SENDFILE].max_chunk = SCRIPT[SPLICE].max_chunk = 1000;
    EXPECT_EQ(debug(kc::sendfile_splice(mode, in.fd, p.w, 4321)), "Ended(4321)");
    ::close(p.w);
    EXPECT_EQ(drain.join(), data.substr(0, 4321));
    EXPECT_EQ(::lseek(in.fd, 0, SEEK_CUR), 4321);
  }
}

// ENOSYS and EPERM switch the mode off for good (the other mode stays on); EINVAL
// falls back and leaves it on; EOVERFLOW after 4096 bytes is a fallback for sendfile
// and an error for splice; EINTR is retried.
TEST(KernelCopySendfileSplice, ErrorsAndAvailability) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  const std::string data = random_bytes(20000);
  write_file(disk / "src", data);
  struct Case {
    SpliceMode mode;
    int err, from;
    const char* expect;
    bool stays_available;
  } cases[] = {
      {SpliceMode::Sendfile, ENOSYS, 1, "Fallback(0)", false}, {SpliceMode::Sendfile, EPERM, 1, "Fallback(0)", false},
      {SpliceMode::Splice, ENOSYS, 1, "Fallback(0)", false},   {SpliceMode::Splice, EPERM, 1, "Fallback(0)", false},
      {SpliceMode::Sendfile, EINVAL, 1, "Fallback(0)", true},  {SpliceMode::Splice, EINVAL, 1, "Fallback(0)", true},
      {SpliceMode::Sendfile, EOVERFLOW, 2, "Fallback(4096)", true},
      {SpliceMode::Splice, EOVERFLOW, 2, "Error(Os { code: 75", true},
      {SpliceMode::Sendfile, EIO, 3, "Error(Os { code: 5", true},
  };
  for (const Case& c : cases) {
    Seam seam;
    const Call call = c.mode == SpliceMode::Sendfile ? SENDFILE : SPLICE;
    Seam::fail(call, c.err, c.from);
    SCRIPT[call].max_chunk = 4096;
    PipeFds p = make_pipe();
    Drain drain(p.r);
    Fd in(disk / "src", O_RDONLY);
    CopyResult r = kc::sendfile_splice(c.mode, in.fd, p.w, ~u64(0));
    const std::string got = debug(r);
    EXPECT_EQ(got.rfind(c.expect, 0), 0u) << c.err << ": " << got;
    std::atomic<bool>& flag = c.mode == SpliceMode::Sendfile ? kc::HAS_SENDFILE : kc::HAS_SPLICE;
    std::atomic<bool>& other = c.mode == SpliceMode::Sendfile ? kc::HAS_SPLICE : kc::HAS_SENDFILE;
    EXPECT_EQ(flag.load(), c.stays_available) << c.err;
    EXPECT_TRUE(other.load());
    if (!c.stays_available) {
      const int before = Seam::calls(call);
      EXPECT_EQ(debug(kc::sendfile_splice(c.mode, in.fd, p.w, ~u64(0))), "Fallback(0)");
      EXPECT_EQ(Seam::calls(call), before) << "no call once unavailable";
    }
    ::close(p.w);
    EXPECT_EQ(drain.join(), data.substr(0, r.bytes()));
  }

  // Real refusals: splice needs a pipe at one end, sendfile a mappable source.
  Seam seam;
  Fd in(disk / "src", O_RDONLY), out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_EQ(debug(kc::sendfile_splice(SpliceMode::Splice, in.fd, out.fd, ~u64(0))), "Fallback(0)");
  PipeFds p = make_pipe();
  Fd pr(p.r), pw(p.w);
  EXPECT_EQ(debug(kc::sendfile_splice(SpliceMode::Sendfile, p.r, out.fd, ~u64(0))), "Fallback(0)");
  EXPECT_TRUE(kc::HAS_SPLICE.load() && kc::HAS_SENDFILE.load());

  SCRIPT[SENDFILE].eintr_at = 2;
  SCRIPT[SENDFILE].max_chunk = 4096;
  EXPECT_EQ(debug(kc::sendfile_splice(SpliceMode::Sendfile, in.fd, out.fd, ~u64(0))), "Ended(20000)");
  EXPECT_EQ(read_file(disk / "dst"), data);
}

TEST(KernelCopySendfileSpliceDeathTest, RefusalAfterBytesIsAnAssertion) {
  TempDir disk(TempDir::DISK);
  ASSERT_TRUE(disk.ok());
  write_file(disk / "src", random_bytes(10000));
  auto refused_after_bytes = [&] {
    Seam seam;
    Seam::fail(SENDFILE, EINVAL, 2);
    SCRIPT[SENDFILE].max_chunk = 4096;
    Fd in(disk / "src", O_RDONLY);
    Fd out(disk / "dst", O_WRONLY | O_CREAT | O_TRUNC);
    (void)kc::sendfile_splice(SpliceMode::Sendfile, in.fd, out.fd, ~u64(0));
  };
  EXPECT_DEATH(refused_after_bytes(),
      "assertion failed: `\\(left == right\\)`\n  left: `4096`,\n right: `0`");
}
