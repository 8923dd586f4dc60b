// Unix-domain streams, listeners and datagrams on real sockets: path and abstract
// names, address length rules, a descriptor passed to another process, credentials.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/os/unix/net/net.hpp"

using namespace zorv::os::unix_::net;
using zorv::None;
using zorv::Some;
using zorv::u8;
using zorv::usize;
using zorv::io::ErrorKind;

namespace {
template <class T>
std::string debug(const T& v) {
  zorv::String s = zorv::format("{:?}", v);
  return std::string(s.as_str().data(), s.len());
}
std::string text(const zorv::io::Error& e) {
  zorv::String s = zorv::format("{}", e);
  return std::string(s.as_str().data(), s.len());
}
// A fresh socket path in a private directory, removed afterwards.
struct TempDir {
  std::string dir;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/zorv_unix_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // rmdir removes only an empty directory, so a test that binds a new name must add it to this
    // list. Unlinking a name that was not used just fails and is ignored.
    for (const char* n : {"/s", "/d1", "/d2"}) ::unlink((dir + n).c_str());
    ::rmdir(dir.c_str());
  }
  // The name must bring its own leading slash, as in "/s", because the two parts are simply
  // joined.
  std::string path(const char* n) const { return dir + n; }
};
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
}  // namespace

TEST(UnixStream, PathListenerEchoAndAddresses) {
  // Declared before the sockets, so it is destroyed after them and the paths are unlinked once the
  // descriptors are closed.
  TempDir t;
  const std::string p = t.path("/s");
  UnixListener l = UnixListener::bind(p.c_str()).unwrap();
  EXPECT_TRUE(cloexec(l.as_raw_fd()));
  EXPECT_EQ(debug(l.local_addr().unwrap()), "\"" + p + "\" (pathname)");
  // The address is a temporary that lives to the end of the full expression, long enough for
  // std::string to copy the bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.local_addr().unwrap().as_pathname()->as_bytes().data()),
                        p.size()),
            p);

  // The kernel queues the connection on the listening socket, so connect returns before accept is
  // called and one thread can play both sides.
  UnixStream c = UnixStream::connect(p.c_str()).unwrap();
  UnixListener::Accepted a = l.accept().unwrap();
  EXPECT_TRUE(cloexec(a.stream.as_raw_fd()));
  EXPECT_TRUE(a.addr.is_unnamed());  // the client is not bound
  EXPECT_EQ(debug(a.addr), "(unnamed)");
  EXPECT_EQ(debug(c.peer_addr().unwrap()), "\"" + p + "\" (pathname)");

  ASSERT_TRUE(c.write_all(zorv::io::as_bytes("ping")).is_ok());
  u8 buf[8];
  ASSERT_TRUE(a.stream.read_exact(zorv::Slice<u8>(buf, 4)).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "ping");
  ASSERT_TRUE(c.set_read_timeout(Some(zorv::time::Duration::from_millis(20))).is_ok());
  // The server side has written nothing back, so this read can end only through the 20 ms timeout.
  EXPECT_EQ(c.read(buf).error().kind(), ErrorKind::WouldBlock);
  EXPECT_EQ(text(c.set_read_timeout(Some(zorv::time::Duration::ZERO)).error()), "cannot set a 0 duration timeout");

  const std::string d = debug(c);
  EXPECT_EQ(d, "UnixStream { fd: " + std::to_string(c.as_raw_fd()) + ", local: (unnamed), peer: \"" + p +
                   "\" (pathname) }");

  // Incoming yields errors as items and goes on.
  ASSERT_TRUE(l.set_nonblocking(true).is_ok());
  UnixIncoming in = l.incoming();
  // The listener is nonblocking and no client is waiting. The error arrives as an item, and the
  // same iterator still accepts c2 afterwards.
  EXPECT_EQ(in.next()->error().kind(), ErrorKind::WouldBlock);
  UnixStream c2 = UnixStream::connect(p.c_str()).unwrap();
  EXPECT_TRUE(in.next()->is_ok());
  // The iterator has no end, so its lower bound is the largest usize value.
  EXPECT_EQ(in.size_hint().lower, ~usize(0));
}

TEST(UnixStream, AbstractNamesAndPathLengthRules) {
  // An abstract name, bound through the raw descriptor (paths cannot express them).
  UnixDatagram s = UnixDatagram::unbound().unwrap();
  struct sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  // A leading NUL marks an abstract name. All bytes within the given length belong to it, so the
  // literal's own terminator must be left out: 2 bytes of family plus 20 of name give a length of
  // 22.
  const char name[] = "\0zorv-test-abstract\x01";
  std::memcpy(a.sun_path, name, sizeof name - 1);
  const socklen_t len = socklen_t(2 + sizeof name - 1);
  ASSERT_EQ(::bind(s.as_raw_fd(), reinterpret_cast<struct sockaddr*>(&a), len), 0);
  SocketAddr addr = s.local_addr().unwrap();
  EXPECT_FALSE(addr.is_unnamed());
  EXPECT_TRUE(addr.as_pathname().is_none());
  EXPECT_EQ(debug(addr), "\"zorv-test-abstract\\x01\" (abstract)");

  // sun_path holds 108 bytes including the terminator. "/tmp/" plus 102 characters makes 107 and
  // leaves room for it; 108 characters do not.
  const std::string p107(107, 'x'), p108(108, 'x');
  // 107 bytes fit (the bind fails for a missing directory or succeeds, never the length).
  zorv::io::Result<UnixListener> ok = UnixListener::bind(("/tmp/" + p107.substr(5)).c_str());
  if (ok.is_err()) EXPECT_NE(text(ok.error()), "path must be shorter than SUN_LEN");
  else ::unlink(("/tmp/" + p107.substr(5)).c_str());
  zorv::io::Result<UnixListener> too_long = UnixListener::bind(p108.c_str());
  ASSERT_TRUE(too_long.is_err());
  EXPECT_EQ(too_long.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(text(too_long.error()), "path must be shorter than SUN_LEN");
  // The explicit length of 8 keeps the bytes after the NUL. Passed on as a C string, the path
  // would silently end at "/tmp/a".
  zorv::io::Result<UnixStream> nul = UnixStream::connect(zorv::path::Path(zorv::Str("/tmp/a\0b", 8)));
  EXPECT_EQ(text(nul.error()), "paths may not contain interior null bytes");
  EXPECT_EQ(UnixStream::connect("/nonexistent/zorv.sock").error().kind(), ErrorKind::NotFound);
}

TEST(UnixStream, PeerCredentialsArePassedAndReported) {
  // Both ends are created by this process, so the peer's credentials must equal its own.
  UnixStream::Pair p = UnixStream::pair().unwrap();
  UCred c = p.first.peer_cred().unwrap();
  EXPECT_EQ(c.pid.unwrap_or(-1), ::getpid());
  EXPECT_EQ(c.uid, ::getuid());
  EXPECT_EQ(c.gid, ::getgid());
  EXPECT_TRUE(p.first.local_addr().unwrap().is_unnamed());

  // Credentials as ancillary data: the receiver must ask for them.
  ASSERT_TRUE(p.second.set_passcred(true).is_ok());
  EXPECT_TRUE(p.second.passcred().unwrap());
  alignas(8) u8 out_space[64];
  SocketAncillary out(out_space);
  SocketCred mine;
  // Linux checks the ids a sender claims, and an unprivileged process may state only its own, so
  // the real values are used.
  mine.set_pid(::getpid());
  mine.set_uid(::getuid());
  mine.set_gid(::getgid());
  const SocketCred creds[] = {mine};
  ASSERT_TRUE(out.add_creds(creds));
  const zorv::io::IoSlice bufs[] = {zorv::io::IoSlice(zorv::Str("c"))};
  // On a stream socket Linux carries control data only along with at least one byte of ordinary
  // data, which is why a single "c" is sent.
  EXPECT_EQ(p.first.send_vectored_with_ancillary(bufs, out).unwrap(), 1u);

  alignas(8) u8 in_space[64];
  SocketAncillary in(in_space);
  u8 b[4];
  zorv::io::IoSliceMut dst[] = {zorv::io::IoSliceMut(b)};
  EXPECT_EQ(p.second.recv_vectored_with_ancillary(dst, in).unwrap(), 1u);
  auto m = in.messages().next();
  ASSERT_TRUE(m.is_some() && m->is_ok() && m->value().is_credentials());
  auto got = m->value().credentials().next();
  ASSERT_TRUE(got.is_some());
  EXPECT_EQ(got->get_pid(), ::getpid());
  EXPECT_EQ(got->get_uid(), ::getuid());
}

TEST(UnixStream, DescriptorPassedToAnotherProcessIsUsedThere) {
  int pipefd[2];
  ASSERT_EQ(::pipe2(pipefd, O_CLOEXEC), 0);
  UnixStream::Pair p = UnixStream::pair().unwrap();

  // The socket pair is made before the fork so that the child inherits its end. The child closes
  // both inherited pipe ends, which leaves the received descriptor as its only way to reach the
  // pipe.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Receive one descriptor and write through it.
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    alignas(8) u8 space[64];
    SocketAncillary anc(space);
    u8 b[1];
    zorv::io::IoSliceMut dst[] = {zorv::io::IoSliceMut(b)};
    // Blocks until the parent sends. The child leaves through _exit on all paths, so it never
    // returns into the test runner, and the distinct codes 2 to 5 tell the parent which step
    // failed.
    if (p.second.recv_vectored_with_ancillary(dst, anc).is_err()) ::_exit(2);
    auto m = anc.messages().next();
    if (m.is_none() || m->is_err() || !m->value().is_rights()) ::_exit(3);
    zorv::Option<int> fd = m->value().rights().next();
    // Close-on-exec is a flag of the descriptor, not of the open pipe, so setting it with pipe2 in
    // the parent does not carry over; the receiving side has to ask for it.
    if (fd.is_none() || !cloexec(*fd)) ::_exit(4);
    const char msg[] = "written by the child";
    if (::write(*fd, msg, sizeof msg - 1) != ssize_t(sizeof msg - 1)) ::_exit(5);
    ::_exit(0);
  }
  // Send the pipe's write end, then close ours: only the child holds it now.
  alignas(8) u8 space[64];
  SocketAncillary anc(space);
  const int fds[] = {pipefd[1]};
  ASSERT_TRUE(anc.add_fds(fds));
  const zorv::io::IoSlice bufs[] = {zorv::io::IoSlice(zorv::Str("f"))};
  // A descriptor in a queued message keeps its pipe end open, so the parent may close its own copy
  // even if the child has not received yet.
  ASSERT_EQ(p.first.send_vectored_with_ancillary(bufs, anc).unwrap(), 1u);
  EXPECT_FALSE(anc.truncated());
  ::close(pipefd[1]);
  int status = 0;
  // Waiting before reading cannot deadlock here, since the child's 20 bytes fit in the pipe's
  // buffer and its write does not need a reader.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  char got[64];
  const ssize_t n = ::read(pipefd[0], got, sizeof got);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(got, usize(n)), "written by the child");
  ::close(pipefd[0]);
}

TEST(UnixDatagram, PathsPairsAndTruncation) {
  TempDir t;
  UnixDatagram a = UnixDatagram::bind(t.path("/d1").c_str()).unwrap();
  UnixDatagram b = UnixDatagram::bind(t.path("/d2").c_str()).unwrap();
  EXPECT_EQ(a.send_to(zorv::io::as_bytes("hello"), t.path("/d2").c_str()).unwrap(), 5u);
  u8 buf[16];
  UnixDatagram::Received r = b.peek_from(buf).unwrap();
  EXPECT_EQ(r.len, 5u);
  // The peek left the datagram queued, so this receive takes the same one and reports the sender's
  // bound path.
  r = b.recv_from(buf).unwrap();
  EXPECT_EQ(debug(r.addr), "\"" + t.path("/d1") + "\" (pathname)");

  // A 0-byte datagram from an unbound sender: count 0, unnamed.
  UnixDatagram u = UnixDatagram::unbound().unwrap();
  EXPECT_EQ(u.send_to(zorv::io::as_bytes(""), t.path("/d2").c_str()).unwrap(), 0u);
  r = b.recv_from(buf).unwrap();
  EXPECT_EQ(r.len, 0u);
  EXPECT_TRUE(r.addr.is_unnamed());

  // A datagram longer than the buffers is reported truncated; so is control data that
  // did not fit.
  UnixDatagram::Pair p = UnixDatagram::pair().unwrap();
  alignas(8) u8 space[64];
  SocketAncillary out(space);
  // Standard descriptors serve as ones that are already open. The receiver gets new numbers for
  // them, so closing those later leaves the test's own 0, 1 and 2 open.
  const int fds[] = {0, 1, 2};
  ASSERT_TRUE(out.add_fds(fds));
  const zorv::io::IoSlice bufs[] = {zorv::io::IoSlice(zorv::Str("0123456789"))};
  EXPECT_EQ(p.second.send_vectored_with_ancillary(bufs, out).unwrap(), 10u);
  // The 16-byte header leaves 4 bytes, room for one of the three descriptors sent, so the control
  // data must be cut.
  alignas(8) u8 small_space[20];
  SocketAncillary in(small_space);
  u8 small[4];
  zorv::io::IoSliceMut dst[] = {zorv::io::IoSliceMut(small)};
  UnixDatagram::ReceivedWithAncillary got = p.first.recv_vectored_with_ancillary_from(dst, in).unwrap();
  EXPECT_EQ(got.len, 4u);
  // Two separate flags are checked: this one is for the payload, where 4 of 10 bytes fit, and the
  // one on the ancillary buffer is for the control data.
  EXPECT_TRUE(got.truncated);
  EXPECT_TRUE(in.truncated());
  EXPECT_TRUE(got.addr.is_ok() && got.addr.value().is_unnamed());
  // Whatever descriptors did arrive are ours to close.
  for (auto m = in.messages(); auto item = m.next();)
    if (item->is_ok())
      for (int fd : item->value().rights()) ::close(fd);
  // Clearing resets the truncated flag along with the contents. It has to follow the closing loop,
  // which reads the descriptor numbers from this buffer.
  in.clear();
  EXPECT_FALSE(in.truncated());
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves out
  // the varying descriptor number.
  EXPECT_EQ(debug(p.first).rfind("UnixDatagram { fd: ", 0), 0u);
}
