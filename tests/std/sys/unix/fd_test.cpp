// sys::unix_::fd::FileDesc over pipes and temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys/unix/fd.hpp"

using namespace zorv_test;
using zorv::Vec;
using zorv::sys::unix_::fd::FileDesc;

namespace {
struct Pipe {
  FileDesc r, w;
};
Pipe make_pipe() {
  int fds[2];
  // EXPECT is used because ASSERT returns without a value and so cannot be used in a function that
  // returns a Pipe.
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  return {FileDesc(fds[0]), FileDesc(fds[1])};
}
// F_GETFD changes nothing and fails on a closed descriptor. Numbers are reused, so the answer is
// only meaningful before another descriptor is opened.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(FileDesc, ReadWriteVectoredAndReadToEnd) {
  Pipe p = make_pipe();
  // The empty slice in the middle adds nothing and must not end the write: 2 + 0 + 3 gives 5
  // bytes.
  const io::IoSlice parts[] = {io::IoSlice(zorv::Str("ab")), io::IoSlice(zorv::Str("")), io::IoSlice(zorv::Str("cde"))};
  EXPECT_EQ(p.w.write_vectored(parts).value(), 5u);
  ASSERT_TRUE(p.w.write_all(io::as_bytes("fgh")).is_ok());
  u8 a[3], b[10];
  // All 8 bytes are already in the pipe: 3 fill a and the other 5 go to b, which has room for 10.
  io::IoSliceMut dst[] = {io::IoSliceMut(a), io::IoSliceMut(b)};
  EXPECT_EQ(p.r.read_vectored(dst).value(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 3) + std::string(reinterpret_cast<char*>(b), 5), "abcdefgh");

  ASSERT_TRUE(zorv::write(p.w, "{}{}", 12, "34").is_ok());
  { FileDesc closing = std::move(p.w); }
  // read_to_end needs the write end closed, as just done; otherwise it would block waiting for
  // more data.
  Vec<u8> all;
  EXPECT_EQ(p.r.read_to_end(all).value(), 4u);
  EXPECT_EQ(str(all), "1234");
  EXPECT_FALSE(p.r.initializer().should_initialize());
}

TEST(FileDesc, PositionalIoCloexecDuplicateAndOwnership) {
  // mkstemp replaces the X characters in place, so this must be a writable array.
  char path[] = "/tmp/zorv_fd_test_XXXXXX";
  int raw = ::mkstemp(path);
  ASSERT_NE(raw, -1);
  ::unlink(path);
  FileDesc f(raw);
  EXPECT_EQ(f.write_at(io::as_bytes("0123456789"), 0).value(), 10u);
  u8 buf[4];
  EXPECT_EQ(f.read_at(buf, 6).value(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "6789");
  EXPECT_EQ(::lseek(raw, 0, SEEK_CUR), 0);  // positional calls leave the offset alone

  EXPECT_FALSE(f.get_cloexec().value());
  ASSERT_TRUE(f.set_cloexec().is_ok());
  EXPECT_TRUE(f.get_cloexec().value());
  ASSERT_TRUE(f.set_cloexec().is_ok());  // already set: stays set

  ASSERT_TRUE(f.set_nonblocking(true).is_ok());
  EXPECT_TRUE(::fcntl(raw, F_GETFL) & O_NONBLOCK);
  ASSERT_TRUE(f.set_nonblocking(false).is_ok());
  EXPECT_FALSE(::fcntl(raw, F_GETFL) & O_NONBLOCK);

  FileDesc d = f.duplicate().unwrap();
  EXPECT_NE(d.raw(), raw);
  // Close-on-exec belongs to the descriptor and not to the open file, so duplicate() has to set it
  // on the new one itself.
  EXPECT_TRUE(d.get_cloexec().value());
  EXPECT_EQ(str(zorv::format("{:?}", d)), "FileDesc { fd: " + std::to_string(d.raw()) + " }");

  int dup_raw = d.raw();
  { FileDesc gone = std::move(d); }
  EXPECT_FALSE(is_open(dup_raw));
  // into_raw gives up ownership, so the descriptor stays open and the test has to close it.
  int kept = std::move(f).into_raw();
  EXPECT_TRUE(is_open(kept));
  ::close(kept);

  // A number expected not to be open. It is taken back with into_raw below so that the destructor
  // does not try to close it.
  FileDesc bad(1000000);
  EXPECT_EQ(bad.read(buf).unwrap_err().raw_os_error().unwrap(), EBADF);
  (void)std::move(bad).into_raw();
}

TEST(FileDescDeathTest, MinusOneIsRejected) {
  // The assertion demands that two values differ, so when it fails both sides print as -1.
  EXPECT_DEATH(FileDesc(-1), "assertion failed: `\\(left != right\\)`\n  left: `-1`,\n right: `-1`");
}
