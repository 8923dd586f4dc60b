// generic_copy: copies, retries on interruption and stops on an error. io::copy:
// the kernel paths between files, pipes, sockets and the standard streams, with
// each kernel call made unavailable in turn; buffered ends and limits; fs::copy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <variant>

#include "tests/std/io/stream_test_util.hpp"
#include "tests/std/sys/unix/kernel_copy_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/fs.hpp"
#include "zorv/std/io/adapters.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/net/tcp.hpp"
#include "zorv/std/os/unix/net/net.hpp"
#include "zorv/std/process.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

TEST(GenericCopy, CopiesRetriesAndStopsOnError) {
  ScriptReader src({std::string(10000, 'q'), ErrorKind::Interrupted, std::string("end")});
  ScriptWriter dst(3000);
  EXPECT_EQ(io::generic_copy(src, dst).value(), 10003u);
  EXPECT_EQ(dst.out, std::string(10000, 'q') + "end");
  for (usize n : src.read_sizes) EXPECT_EQ(n, io::DEFAULT_BUF_SIZE);

  ScriptReader bad({std::string("abc"), ErrorKind::ConnectionReset});
  ScriptWriter out;
  EXPECT_EQ(io::generic_copy(bad, out).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(out.out, "abc");

  ScriptReader ok({std::string("abc")});
  ScriptWriter refusing(0);
  EXPECT_EQ(io::generic_copy(ok, refusing).unwrap_err().kind(), ErrorKind::WriteZero);
}

// ---- io::copy through the kernel --------------------------------------------------------

namespace {

namespace kc = zorv::sys::unix_::kernel_copy;
using kc_test::Call;
using kc_test::Drain;
using kc_test::Feed;
using kc_test::Seam;
using kc_test::TempDir;
using zorv::u64;
using zorv::fs::File;
using zorv::net::TcpStream;
using zorv::os::unix_::net::UnixStream;
using Stream = std::variant<File, UnixStream, TcpStream>;

zorv::path::Path P(const std::string& s) { return zorv::path::Path(reinterpret_cast<const u8*>(s.data()), s.size()); }

enum class End { DISK, TMPFS, PIPE, UNIX, TCP };

const char* name(End e) {
  switch (e) {
    case End::DISK: return "disk file";
    case End::TMPFS: return "tmpfs file";
    case End::PIPE: return "pipe";
    case End::UNIX: return "unix socket";
    case End::TCP: return "tcp socket";
  }
  return "?";
}

// Two connected sockets: the stream end the copy uses and the raw descriptor of the
// far end.
std::pair<Stream, int> socket_pair(End kind) {
  if (kind == End::UNIX) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    return {Stream(std::in_place_type<UnixStream>, UnixStream::from_raw_fd(sv[0])), sv[1]};
  }
  zorv::net::TcpListener l = zorv::net::TcpListener::bind("127.0.0.1:0").unwrap();
  TcpStream client = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  TcpStream server = l.accept().unwrap().stream;
  return {Stream(std::in_place_type<TcpStream>, std::move(client)), std::move(server).into_raw_fd()};
}

// The source of a copy with `data` in it; a pipe or socket is fed by a thread.
struct Source {
  std::optional<Stream> stream;
  std::optional<Feed> feed;
  Source(End kind, const TempDir& disk, const TempDir& shm, const std::string& data) {
    if (kind == End::DISK || kind == End::TMPFS) {
      const std::string path = (kind == End::DISK ? disk : shm) / "src";
      kc_test::write_file(path, data);
      stream.emplace(std::in_place_type<File>, File::open(P(path)).unwrap());
    } else if (kind == End::PIPE) {
      int p[2];
      EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
      stream.emplace(std::in_place_type<File>, File::from_raw_fd(p[0]));
      feed.emplace(p[1], data);
    } else {
      auto [s, far] = socket_pair(kind);
      stream.emplace(std::move(s));
      feed.emplace(far, data);
    }
  }
};

// The destination of a copy; a pipe or socket is drained by a thread.
struct Dest {
  std::optional<Stream> stream;
  std::optional<Drain> drain;
  std::string path;
  Dest(End kind, const TempDir& disk, const TempDir& shm) {
    if (kind == End::DISK || kind == End::TMPFS) {
      path = (kind == End::DISK ? disk : shm) / "dst";
      stream.emplace(std::in_place_type<File>, File::create(P(path)).unwrap());
    } else if (kind == End::PIPE) {
      int p[2];
      EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
      stream.emplace(std::in_place_type<File>, File::from_raw_fd(p[1]));
      drain.emplace(p[0]);
    } else {
      auto [s, far] = socket_pair(kind);
      stream.emplace(std::move(s));
      drain.emplace(far);
    }
  }
  // Closes the copy's end and returns what arrived.
  std::string received() {
    stream.reset();
    return drain ? drain->join() : kc_test::read_file(path);
  }
};

io::Result<u64> copy_between(Source& src, Dest& dst) {
  return std::visit([](auto& r, auto& w) { return io::copy(r, w); }, *src.stream, *dst.stream);
}

struct Dirs {
  TempDir disk{TempDir::DISK};
  TempDir shm{TempDir::TMPFS};
  bool ok() const { return disk.ok() && shm.ok() && kc_test::is_tmpfs(shm.str()); }
};

}  // namespace

// Every pairing of files (work disk, tmpfs), pipes and sockets, with each kernel call
// made unavailable in turn: the bytes arrive complete and in order, and the call
// that moved them is the first one that serves the pair and is available (none: the
// buffered loop).
TEST(IoCopy, KernelPathsWithEachCallUnavailable) {
  ::signal(SIGPIPE, SIG_IGN);
  Dirs dirs;
  if (!dirs.ok()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::string data = kc_test::random_bytes(1024 * 1024 + 3);
  struct Pair {
    End from, to;
    std::vector<Call> served_by;  // in the order the dispatcher tries them
    bool cross_fs;                // copy_file_range may refuse (EXDEV) or serve
  } pairs[] = {
      {End::DISK, End::DISK, {Call::COPY_FILE_RANGE, Call::SENDFILE}, false},
      {End::TMPFS, End::TMPFS, {Call::COPY_FILE_RANGE, Call::SENDFILE}, false},
      {End::TMPFS, End::DISK, {Call::COPY_FILE_RANGE, Call::SENDFILE}, true},
      {End::DISK, End::TMPFS, {Call::COPY_FILE_RANGE, Call::SENDFILE}, true},
      {End::DISK, End::PIPE, {Call::SENDFILE, Call::SPLICE}, false},
      {End::PIPE, End::UNIX, {Call::SPLICE}, false},
      {End::PIPE, End::DISK, {Call::SPLICE}, false},
      {End::TCP, End::PIPE, {Call::SPLICE}, false},
      {End::DISK, End::TCP, {Call::SENDFILE}, false},
      {End::UNIX, End::DISK, {}, false},
  };
  const std::vector<std::vector<Call>> unavailable = {
      {}, {Call::COPY_FILE_RANGE}, {Call::SENDFILE}, {Call::SPLICE},
      {Call::COPY_FILE_RANGE, Call::SENDFILE, Call::SPLICE}};
  for (const Pair& pair : pairs) {
    for (const std::vector<Call>& off : unavailable) {
      std::string what = std::string(name(pair.from)) + " to " + name(pair.to) + ", unavailable:";
      for (Call c : off) what += " " + std::to_string(int(c));
      Seam seam;
      for (Call c : off) Seam::fail(c, ENOSYS);
      Source src(pair.from, dirs.disk, dirs.shm, data);
      Dest dst(pair.to, dirs.disk, dirs.shm);
      io::Result<u64> n = copy_between(src, dst);
      ASSERT_TRUE(n.is_ok()) << what;
      EXPECT_EQ(n.value(), data.size()) << what;
      EXPECT_TRUE(dst.received() == data) << what;

      auto is_off = [&](Call c) { return std::find(off.begin(), off.end(), c) != off.end(); };
      std::optional<Call> expected;
      for (Call c : pair.served_by)
        if (!is_off(c)) {
          expected = c;
          break;
        }
      // Across file systems copy_file_range either copies everything or refuses at
      // once and leaves the job to the next call.
      if (expected == Call::COPY_FILE_RANGE && pair.cross_fs && Seam::bytes(Call::COPY_FILE_RANGE) == 0) {
        expected.reset();
        for (Call c : pair.served_by)
          if (c != Call::COPY_FILE_RANGE && !is_off(c)) {
            expected = c;
            break;
          }
      }
      for (Call c : {Call::COPY_FILE_RANGE, Call::SENDFILE, Call::SPLICE})
        EXPECT_EQ(Seam::bytes(c), expected == c ? data.size() : 0u) << what << ", call " << int(c);
    }
  }
}

// What the ends buffer goes first: the reader's buffered bytes, then the writer's
// unwritten ones, ahead of what the kernel copies; the count leaves out the bytes
// the writer had already taken.
TEST(IoCopy, BufferedEndsKeepTheOrder) {
  Dirs dirs;
  ASSERT_TRUE(dirs.disk.ok());
  const std::string data = kc_test::random_bytes(100000);
  kc_test::write_file(dirs.disk / "src", data);
  Seam seam;

  io::BufReader<File> in(File::open(P(dirs.disk / "src")).unwrap());
  u8 head[10];
  ASSERT_TRUE(in.read_exact(head).is_ok());
  ASSERT_EQ(in.buffer().len(), io::DEFAULT_BUF_SIZE - 10);
  {
    io::BufWriter<File> out(File::create(P(dirs.disk / "dst")).unwrap());
    ASSERT_TRUE(out.write_all(io::as_bytes("pending:")).is_ok());
    EXPECT_EQ(io::copy(in, out).unwrap(), data.size() - 10);
    EXPECT_TRUE(out.buffer().is_empty());
  }
  EXPECT_TRUE(kc_test::read_file(dirs.disk / "dst") == "pending:" + data.substr(10));
  EXPECT_EQ(Seam::bytes(Call::COPY_FILE_RANGE), data.size() - io::DEFAULT_BUF_SIZE);

  // A line writer's partial line, ahead of a file sent into a pipe.
  File src = File::open(P(dirs.disk / "src")).unwrap();
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  Drain drain(p[0]);
  {
    io::LineWriter<File> out(File::from_raw_fd(p[1]));
    ASSERT_TRUE(out.write_all(io::as_bytes("line\npartial")).is_ok());
    EXPECT_EQ(io::copy(src, out).unwrap(), data.size());
  }
  EXPECT_TRUE(drain.join() == "line\npartial" + data);
  EXPECT_EQ(Seam::bytes(Call::SENDFILE), data.size());
}

// A byte limit (`Take`) reaches the kernel and is lowered by what it copied, with
// a buffer inside or outside it, and across a fallback in the middle
// (copy_file_range overflowing after 4096 bytes, sendfile doing the rest).
TEST(IoCopy, TakeLimits) {
  Dirs dirs;
  ASSERT_TRUE(dirs.disk.ok());
  const std::string data = kc_test::random_bytes(30000);
  kc_test::write_file(dirs.disk / "src", data);
  enum Layout { PLAIN, BUFFER_INSIDE, BUFFER_OUTSIDE };  // Take<File&>, Take<BufReader&>, BufReader<Take>
  struct Case {
    const char* what;
    Layout layout;
    u64 limit;
    bool overflow;
    u64 copied, out_from, left, kernel_bytes;
  } cases[] = {
      {"file", PLAIN, 5000, false, 5000, 0, 0, 5000},
      {"file, limit past the end", PLAIN, 100000, false, 30000, 0, 70000, 30000},
      {"file, overflow in the middle", PLAIN, 10000, true, 10000, 0, 0, 10000},
      {"limit 0", PLAIN, 0, false, 0, 0, 0, 0},
      // 10 bytes read first: the buffer holds the next 8182.
      {"buffer inside, limit within the buffer", BUFFER_INSIDE, 100, false, 100, 10, 0, 0},
      {"buffer inside, limit past the buffer", BUFFER_INSIDE, 10000, false, 10000, 10, 0, 10000 - 8182},
      // The buffer took 8192 of the limit's 10000 before the copy.
      {"buffer outside", BUFFER_OUTSIDE, 10000, false, 9990, 10, 0, 10000 - 8192},
  };
  for (const Case& c : cases) {
    Seam seam;
    if (c.overflow) {
      Seam::fail(Call::COPY_FILE_RANGE, EOVERFLOW, 3);
      kc_test::SCRIPT[Call::COPY_FILE_RANGE].max_chunk = 4096;
    }
    File f = File::open(P(dirs.disk / "src")).unwrap();
    File out = File::create(P(dirs.disk / "dst")).unwrap();
    u8 head[10];
    u64 copied = 0, left = 0;
    std::string rest;  // what the source gives after the copy
    if (c.layout == PLAIN) {
      auto t = io::take(f, c.limit);
      copied = io::copy(t, out).unwrap();
      left = t.limit();
    } else if (c.layout == BUFFER_INSIDE) {
      io::BufReader<File&> buffered(f);
      ASSERT_TRUE(buffered.read_exact(head).is_ok());
      auto t = io::take(buffered, c.limit);
      copied = io::copy(t, out).unwrap();
      left = t.limit();
      Vec<u8> tail;
      ASSERT_TRUE(buffered.read_to_end(tail).is_ok());
      rest = str(tail);
    } else {
      io::BufReader<io::Take<File&>> buffered(io::take(f, c.limit));
      ASSERT_TRUE(buffered.read_exact(head).is_ok());
      copied = io::copy(buffered, out).unwrap();
      left = buffered.get_ref().limit();
    }
    if (c.layout != BUFFER_INSIDE) {
      Vec<u8> tail;
      ASSERT_TRUE(f.read_to_end(tail).is_ok());
      rest = str(tail);
    }
    EXPECT_EQ(copied, c.copied) << c.what;
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_TRUE(kc_test::read_file(dirs.disk / "dst") == data.substr(c.out_from, c.copied)) << c.what;
    EXPECT_TRUE(rest == data.substr(c.out_from + c.copied)) << c.what;
    EXPECT_EQ(Seam::bytes(Call::COPY_FILE_RANGE) + Seam::bytes(Call::SENDFILE), c.kernel_bytes) << c.what;
    if (c.overflow) EXPECT_EQ(Seam::bytes(Call::COPY_FILE_RANGE), 4096u);
  }
}

namespace {
// Runs `body` in a child process whose descriptors 0 and 1 are `in` and `out` (-1:
// closed) and returns its exit status, or -1 when it did not exit normally.
template <class F>
int in_child(int in, int out, F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (in == -1) ::close(0);
    else ::dup2(in, 0);
    if (out == -1) ::close(1);
    else ::dup2(out, 1);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// The locked standard streams: standard input's buffered bytes and standard output's
// partial line go first, then the kernel copies; a closed standard output takes the
// bytes and a closed standard input is empty, as with every other write and read.
// (Files at both ends, so no thread runs while the child is forked.)
TEST(IoCopy, StandardStreams) {
  Dirs dirs;
  ASSERT_TRUE(dirs.disk.ok());
  const std::string data = "first line\n" + kc_test::random_bytes(200000);
  kc_test::write_file(dirs.disk / "in", data);
  const int in = ::open((dirs.disk / "in").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_NE(in, -1);
  auto fresh_out = [&] {
    return ::open((dirs.disk / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  };

  int out = fresh_out();
  const int status = in_child(in, out, [&] {
    Seam seam;
    io::StdinLock input = io::stdin().lock();
    zorv::String line;
    if (input.read_line(line).unwrap() != 11) return 10;
    io::StdoutLock output = io::stdout().lock();
    if (output.write_all(io::as_bytes("partial")).is_err()) return 11;
    io::Result<u64> n = io::copy(input, output);
    if (n.is_err() || n.value() != data.size() - 11) return 12;
    if (Seam::bytes(Call::COPY_FILE_RANGE) != data.size() - io::DEFAULT_BUF_SIZE) return 13;
    return output.flush().is_ok() ? 0 : 14;
  });
  ::close(out);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(kc_test::read_file(dirs.disk / "out") == "partial" + data.substr(11));

  ::lseek(in, 0, SEEK_SET);
  EXPECT_EQ(in_child(in, -1, [&] {
              io::Result<u64> n = io::copy(io::stdin().lock(), io::stdout().lock());
              return n.is_ok() && n.value() == data.size() ? 0 : 1;
            }),
            0)
      << "closed standard output";
  out = fresh_out();
  EXPECT_EQ(in_child(-1, out, [&] {
              io::Result<u64> n = io::copy(io::stdin().lock(), io::stdout().lock());
              return n.is_ok() && n.value() == 0 ? 0 : 1;
            }),
            0)
      << "closed standard input";
  ::close(out);
  EXPECT_EQ(kc_test::read_file(dirs.disk / "out"), "");
  ::close(in);
}

// A child's pipes: a file into its standard input, its standard output into a file,
// both in the kernel (sendfile into the pipe, splice out of it).
TEST(IoCopy, ChildProcessPipes) {
  Dirs dirs;
  ASSERT_TRUE(dirs.disk.ok());
  const std::string data = kc_test::random_bytes(500000);
  kc_test::write_file(dirs.disk / "src", data);
  Seam seam;
  zorv::process::Command cmd("cat");
  cmd.stdin(zorv::process::Stdio::piped()).stdout(zorv::process::Stdio::piped());
  zorv::process::Child child = cmd.spawn().unwrap();
  std::thread feeder([&] {
    File src = File::open(P(dirs.disk / "src")).unwrap();
    EXPECT_EQ(io::copy(src, *child.stdin).unwrap(), data.size());
    child.stdin = zorv::None;
  });
  File out = File::create(P(dirs.disk / "dst")).unwrap();
  EXPECT_EQ(io::copy(*child.stdout, out).unwrap(), data.size());
  feeder.join();
  EXPECT_TRUE(child.wait().unwrap().success());
  EXPECT_TRUE(kc_test::read_file(dirs.disk / "dst") == data);
  EXPECT_EQ(Seam::bytes(Call::SENDFILE), data.size());
  EXPECT_EQ(Seam::bytes(Call::SPLICE), data.size());
}

// ---- fs::copy ---------------------------------------------------------------------------

// On one file system, across two, and with copy_file_range unavailable: the same
// bytes and the source's permissions; a file whose size says nothing of its content
// (/proc) copied completely by the buffered loop; an I/O error of the kernel copy
// returned.
TEST(FsCopy, KernelCopyAndFallbacks) {
  Dirs dirs;
  if (!dirs.ok()) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::string data = kc_test::random_bytes(2 * 1024 * 1024 + 5);
  struct Case {
    const char* what;
    const TempDir* from;
    const TempDir* to;
    bool cfr_off;
  } cases[] = {
      {"disk to disk", &dirs.disk, &dirs.disk, false}, {"tmpfs to disk", &dirs.shm, &dirs.disk, false},
      {"disk to tmpfs", &dirs.disk, &dirs.shm, false}, {"disk to disk, no copy_file_range", &dirs.disk, &dirs.disk, true},
  };
  for (const Case& c : cases) {
    Seam seam;
    if (c.cfr_off) Seam::fail(Call::COPY_FILE_RANGE, ENOSYS);
    const std::string from = *c.from / "src", to = *c.to / "dst";
    kc_test::write_file(from, data);
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
    kc_test::write_file(to, std::string(3 * 1024 * 1024, 'x'));  // longer, other mode
    ASSERT_EQ(::chmod(to.c_str(), 0600), 0);
    EXPECT_EQ(zorv::fs::copy(P(from), P(to)).unwrap(), data.size()) << c.what;
    EXPECT_TRUE(kc_test::read_file(to) == data) << c.what;
    struct stat st;
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    if (c.cfr_off || c.from != c.to) {
      if (c.cfr_off) EXPECT_EQ(Seam::bytes(Call::COPY_FILE_RANGE), 0u) << c.what;
    } else {
      EXPECT_EQ(Seam::bytes(Call::COPY_FILE_RANGE), data.size()) << c.what;
    }
  }

  Seam seam;
  const std::string proc_copy = dirs.disk / "cmdline";
  const std::string want = kc_test::read_file("/proc/self/cmdline");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(zorv::fs::copy(P("/proc/self/cmdline"), P(proc_copy)).unwrap(), want.size());
  EXPECT_EQ(kc_test::read_file(proc_copy), want);

  Seam::fail(Call::COPY_FILE_RANGE, EIO, 2);
  kc_test::write_file(dirs.disk / "src", data);
  io::Result<u64> r = zorv::fs::copy(P(dirs.disk / "src"), P(dirs.disk / "dst"));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error().unwrap_or(0), EIO);
}
