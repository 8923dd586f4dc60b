// TCP streams and listeners over real sockets on 127.0.0.1 and ::1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::debug;
using net_test::show;
using net_test::text;
using zorv::Option;
using zorv::None;
using zorv::Some;
using zorv::u8;
using zorv::usize;
using zorv::io::ErrorKind;
using zorv::time::Duration;

namespace {

// Close-on-exec is a descriptor flag, hence F_GETFD; F_GETFL would return the status flags of the
// open file instead.
bool cloexec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// The count includes the entries "." and ".." and the descriptor that opendir itself uses. These
// extras are the same on each call, so compare two results and don't read one as the number of
// open descriptors. Needs Linux's /proc.
int open_fds() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

// A port on 127.0.0.1 where nothing listens (a listener's port, closed again).
SocketAddr refused_addr() {
  // Port 0 lets the kernel choose a free port, so tests don't depend on a fixed one.
  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  return l.local_addr().unwrap();
}

// A listener on 127.0.0.1 whose accept queue is already full (backlog 0 and one
// connection waiting), so that a further connection attempt waits for ever.
struct FullListener {
  // Has to stay open as long as the address is used: once it is closed, connecting is refused at
  // once instead of waiting.
  zorv::sys::unix_::net::Socket sock;
  SocketAddr addr;
  // Client ends of the connections that got through while the queue was being filled, kept open
  // with the listener.
  std::vector<TcpStream> queued;
};
// Works on the raw socket because it needs to pick the backlog itself. The steps are bind, listen,
// read back the address, then fill the queue.
FullListener full_listener() {
  using zorv::sys::unix_::net::Socket;
  Socket s = Socket::new_raw(AF_INET, SOCK_STREAM).unwrap();
  const SocketAddr any(Ipv4Addr::LOCALHOST, 0);
  EXPECT_TRUE(s.bind(any.as_sockaddr(), any.sockaddr_len()).is_ok());
  // On Linux a backlog of 0 still lets one connection wait, so the loop below expects at least one
  // success before attempts stall.
  EXPECT_TRUE(s.listen(0).is_ok());
  struct sockaddr_storage st;
  socklen_t len;
  // The bind asked for port 0, so the real port is known only by asking the socket.
  EXPECT_TRUE(s.socket_name(st, len).is_ok());
  const SocketAddr addr = internal::sockaddr_to_addr(st, len).unwrap();
  FullListener f{std::move(s), addr, {}};
  // Fill the queue: connect until an attempt no longer completes at once.
  for (int i = 0; i < 8; ++i) {
    // With a full queue the kernel ignores the attempt rather than refusing it. The time limit
    // turns that silence into an error, which ends the loop; eight rounds bound it in any case.
    zorv::io::Result<TcpStream> c = TcpStream::connect_timeout(addr, Duration::from_millis(100));
    if (c.is_err()) break;
    f.queued.push_back(std::move(c.value()));
  }
  return f;
}

// TCP may deliver the bytes in several pieces, so a single read could come back short; read_exact
// goes on until n bytes are there. A failure is recorded, but the function still returns a string
// of length n.
std::string read_n(TcpStream& s, usize n) {
  std::string out(n, '\0');
  EXPECT_TRUE(s.read_exact(zorv::Slice<u8>(reinterpret_cast<u8*>(out.data()), n)).is_ok());
  return out;
}

}  // namespace

TEST(TcpStream, EchoOverIpv4AndIpv6) {
  for (const char* where : {"127.0.0.1:0", "[::1]:0"}) {
    SCOPED_TRACE(where);
    zorv::io::Result<TcpListener> l = TcpListener::bind(where);
    // Only the IPv6 round may be skipped, as a machine can lack ::1. It comes last, so the IPv4
    // round has already run in full by then.
    if (l.is_err() && std::string(where) == "[::1]:0") GTEST_SKIP() << "no IPv6 loopback: " << text(l.error());
    ASSERT_TRUE(l.is_ok()) << text(l.error());
    const SocketAddr addr = l.value().local_addr().unwrap();
    EXPECT_TRUE(addr.ip().is_loopback());
    EXPECT_NE(addr.port(), 0);

    // The thread uses `l` by reference, so it must be joined before the loop body ends and
    // destroys the listener.
    std::thread server([&] {
      TcpListener::Accepted a = l.value().accept().unwrap();
      EXPECT_TRUE(cloexec(a.stream.as_raw_fd()));
      EXPECT_EQ(a.addr, a.stream.peer_addr().unwrap());
      u8 buf[256];
      for (;;) {
        const usize n = a.stream.read(buf).unwrap();
        // A read of 0 bytes is the end of the stream, brought about by the client's shutdown
        // below. It is the normal way out of this loop.
        if (n == 0) break;
        ASSERT_TRUE(a.stream.write_all(zorv::Slice<const u8>(buf, n)).is_ok());
      }
    });

    TcpStream c = TcpStream::connect(addr).unwrap();
    EXPECT_TRUE(cloexec(c.as_raw_fd()));
    EXPECT_EQ(c.peer_addr().unwrap(), addr);
    EXPECT_EQ(c.local_addr().unwrap().ip(), addr.ip());
    ASSERT_TRUE(c.write_all(zorv::io::as_bytes("hello ")).is_ok());
    const zorv::io::IoSlice parts[] = {zorv::io::IoSlice(zorv::Str("vec")), zorv::io::IoSlice(zorv::Str("tored"))};
    // "vec" and "tored" are gathered into one write of 3 + 5 = 8 bytes. With the 6 of "hello "
    // that makes the 14 read back on the next line.
    EXPECT_EQ(c.write_vectored(parts).unwrap(), 8u);
    EXPECT_EQ(read_n(c, 14), "hello vectored");

    ASSERT_TRUE(zorv::write(c, "{}-{}", 1, 2).is_ok());
    u8 peeked[3];
    // Wait for the echo, then look at it twice before reading it.
    ASSERT_TRUE(c.set_read_timeout(Some(Duration::from_secs(5))).is_ok());
    // Peeking leaves the bytes in place, so each call counts from the start again and `got` is
    // assigned, not added up. A result of 1 followed by 3 ends the loop.
    usize got = 0;
    while (got < 3) got = c.peek(peeked).unwrap();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(peeked), 3), "1-2");
    u8 a[1], b[2];
    // The buffers are filled in order: '1' goes to `a` and "-2" to `b`. One call can be expected
    // to return all three bytes because the peek has already seen them.
    zorv::io::IoSliceMut dst[] = {zorv::io::IoSliceMut(a), zorv::io::IoSliceMut(b)};
    EXPECT_EQ(c.read_vectored(dst).unwrap(), 3u);
    EXPECT_EQ(a[0], '1');

    // Must come before the join: the server leaves its loop only at end of stream, so without it
    // both sides would wait for each other.
    ASSERT_TRUE(c.shutdown(Shutdown::Write).is_ok());  // the server sees end of stream
    server.join();
    u8 rest[1];
    // The server's stream was closed when its thread finished, so the client now reads end of
    // stream as well.
    EXPECT_EQ(c.read(rest).unwrap(), 0u);
  }
}

TEST(TcpStream, ConnectTriesEveryAddressAndKeepsTheLastError) {
  TcpListener good = TcpListener::bind("127.0.0.1:0").unwrap();
  // `good` is still listening, so the kernel cannot hand out its port again here and the two
  // addresses differ.
  const SocketAddr bad = refused_addr();
  const SocketAddr list[] = {bad, good.local_addr().unwrap()};
  zorv::io::Result<TcpStream> c = TcpStream::connect(zorv::Slice<const SocketAddr>(list));
  ASSERT_TRUE(c.is_ok()) << text(c.error());
  // The peer is the second entry, which shows that the refusal of the first did not end the
  // search.
  EXPECT_EQ(c.value().peer_addr().unwrap(), list[1]);

  const SocketAddr both_bad[] = {bad, bad};
  // Counted before the attempts, so a socket left open by a failed one would raise the later
  // number.
  const int before = open_fds();
  zorv::io::Result<TcpStream> e = TcpStream::connect(zorv::Slice<const SocketAddr>(both_bad));
  ASSERT_TRUE(e.is_err());
  EXPECT_EQ(e.error().kind(), ErrorKind::ConnectionRefused);
  EXPECT_EQ(open_fds(), before);  // the failed sockets were closed

  // An empty list makes no attempt and has no system error to pass on, so it gets a message of its
  // own, different from that of a text that is not an address.
  zorv::io::Result<TcpStream> none = TcpStream::connect(zorv::Vec<SocketAddr>());
  EXPECT_EQ(text(none.error()), "could not resolve to any addresses");
  EXPECT_EQ(text(TcpStream::connect("nonsense").error()), "invalid socket address");
}

TEST(TcpStream, ConnectTimeout) {
  // Refused: the kernel's error through SO_ERROR, not a time-out.
  const auto t0 = std::chrono::steady_clock::now();
  // The limit is 10 seconds and the check below allows 5, so an answer that came from waiting out
  // the limit would fail.
  zorv::io::Result<TcpStream> r = TcpStream::connect_timeout(refused_addr(), Duration::from_secs(10));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::ConnectionRefused) << text(r.error());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

  FullListener full = full_listener();
  // At least one connection must have got through; otherwise the stall below could have some cause
  // other than a full queue.
  ASSERT_FALSE(full.queued.empty());
  // Taken after full_listener, whose sockets stay open for the rest of the test and so belong in
  // the count.
  const int before = open_fds();
  const auto t1 = std::chrono::steady_clock::now();
  zorv::io::Result<TcpStream> slow = TcpStream::connect_timeout(full.addr, Duration::from_millis(150));
  const auto waited = std::chrono::steady_clock::now() - t1;
  ASSERT_TRUE(slow.is_err());
  EXPECT_EQ(slow.error().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(text(slow.error()), "connection timed out");
  // The lower bound leaves 10 ms for clock rounding; the upper one is wide so that a busy machine
  // does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(140));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(open_fds(), before);

  // 1 ns still polls (for at least 1 ms) before giving up.
  zorv::io::Result<TcpStream> tiny = TcpStream::connect_timeout(full.addr, Duration::from_nanos(1));
  EXPECT_EQ(tiny.error().kind(), ErrorKind::TimedOut);

  // A zero time-out is refused once the attempt has started.
  zorv::io::Result<TcpStream> zero = TcpStream::connect_timeout(full.addr, Duration::ZERO);
  ASSERT_TRUE(zero.is_err());
  // A zero limit is a mistake in the call, not an elapsed wait, so its kind differs from the
  // TimedOut of the 1 ns attempt.
  EXPECT_EQ(zero.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(text(zero.error()), "cannot set a 0 duration timeout");
}

TEST(TcpStream, TimeoutsAndOptions) {
  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  // Connecting before accepting works in one thread because the kernel completes the connection
  // and leaves it in the listener's queue.
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  TcpListener::Accepted s = l.accept().unwrap();

  EXPECT_TRUE(c.read_timeout().unwrap().is_none());
  // To the kernel a zero time-out means waiting without limit, the opposite of what a caller would
  // expect, so zero is an error and None is the way to ask for no limit.
  zorv::io::Result<zorv::Unit> zero = c.set_read_timeout(Some(Duration::ZERO));
  EXPECT_EQ(text(zero.error()), "cannot set a 0 duration timeout");
  EXPECT_EQ(zero.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(c.set_write_timeout(Some(Duration::ZERO)).error().kind(), ErrorKind::InvalidInput);
  // 500 ns is less than the microsecond the socket option can express. Rounding down would give
  // zero and switch the time-out off, so it has to round up.
  ASSERT_TRUE(c.set_read_timeout(Some(Duration::from_nanos(500))).is_ok());
  // The kernel keeps time-outs in clock ticks, so what reads back is the value asked
  // for rounded up to a tick (at most 10 ms here), never none or zero.
  const Duration tiny = c.read_timeout().unwrap().unwrap();
  EXPECT_TRUE(tiny >= Duration::from_micros(1) && tiny <= Duration::from_millis(10));
  ASSERT_TRUE(c.set_write_timeout(Some(Duration::new_(3, 250'000'000))).is_ok());
  const Duration back = c.write_timeout().unwrap().unwrap();
  // 3.25 s may come back longer by up to one 10 ms tick, but not shorter.
  EXPECT_TRUE(back >= Duration::new_(3, 250'000'000) && back <= Duration::new_(3, 260'000'000));
  ASSERT_TRUE(c.set_write_timeout(None).is_ok());
  EXPECT_TRUE(c.write_timeout().unwrap().is_none());

  // A read that times out is WouldBlock, after about the time asked.
  ASSERT_TRUE(c.set_read_timeout(Some(Duration::from_millis(60))).is_ok());
  u8 buf[4];
  const auto t0 = std::chrono::steady_clock::now();
  zorv::io::Result<usize> timed = c.read(buf);
  ASSERT_TRUE(timed.is_err());
  // An expired read limit is reported by the kernel just like a non-blocking read without data, so
  // the kind is WouldBlock and not the TimedOut of connect_timeout.
  EXPECT_EQ(timed.error().kind(), ErrorKind::WouldBlock);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));

  EXPECT_FALSE(c.nodelay().unwrap());
  ASSERT_TRUE(c.set_nodelay(true).is_ok());
  EXPECT_TRUE(c.nodelay().unwrap());
  ASSERT_TRUE(c.set_ttl(17).is_ok());
  EXPECT_EQ(c.ttl().unwrap(), 17u);
  EXPECT_TRUE(c.take_error().unwrap().is_none());

  // Non-blocking: no data is WouldBlock at once.
  ASSERT_TRUE(s.stream.set_nonblocking(true).is_ok());
  EXPECT_EQ(s.stream.read(buf).error().kind(), ErrorKind::WouldBlock);

  // A clone is another close-on-exec descriptor for the same connection.
  TcpStream clone = c.try_clone().unwrap();
  EXPECT_NE(clone.as_raw_fd(), c.as_raw_fd());
  EXPECT_TRUE(cloexec(clone.as_raw_fd()));
  ASSERT_TRUE(clone.write_all(zorv::io::as_bytes("x")).is_ok());
  // Blocking mode is restored before the read; otherwise the read could run before the clone's
  // byte has arrived and fail with WouldBlock.
  ASSERT_TRUE(s.stream.set_nonblocking(false).is_ok());
  EXPECT_EQ(s.stream.read(buf).unwrap(), 1u);

  const std::string d = debug(c);
  // Ports and descriptor numbers change from run to run, so the expected text is built from the
  // live values. The peer of the client is the listener's own address.
  EXPECT_EQ(d, "TcpStream { addr: " + show(c.local_addr().unwrap()) + ", peer: " + show(l.local_addr().unwrap()) +
                   ", fd: " + std::to_string(c.as_raw_fd()) + " }");
  EXPECT_EQ(debug(l), "TcpListener { addr: " + show(l.local_addr().unwrap()) +
                          ", fd: " + std::to_string(l.as_raw_fd()) + " }");
  EXPECT_EQ(debug(l.incoming()), "Incoming { listener: " + debug(l) + " }");
  EXPECT_EQ(debug(Shutdown::Both), "Both");
}

TEST(TcpStream, DebugLeavesOutWhatCannotBeRead) {
  // Not connected: no peer address.
  zorv::sys::unix_::net::Socket s = zorv::sys::unix_::net::Socket::new_raw(AF_INET, SOCK_STREAM).unwrap();
  TcpStream t(std::move(s));
  EXPECT_EQ(debug(t), "TcpStream { addr: 0.0.0.0:0, fd: " + std::to_string(t.as_raw_fd()) + " }");
}

TEST(TcpStream, WritingToAClosedPeerIsBrokenPipeWithoutASignal) {
  // With SIGPIPE blocked, a raised signal stays pending where the test can see it.
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  // Must be in place before the first write, because an unblocked SIGPIPE would by default end the
  // whole test program.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &pipe_set, &old), 0);

  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  { TcpListener::Accepted gone = l.accept().unwrap(); }
  Option<zorv::io::Error> err;
  // The first write usually succeeds, since it only fills the local send buffer; the closed peer
  // then answers with a reset and a later write fails. The loop allows about 100 x 5 ms for that.
  for (int i = 0; i < 100 && err.is_none(); ++i) {
    zorv::io::Result<usize> w = c.write(zorv::io::as_bytes("data"));
    if (w.is_err()) err = Some(std::move(w.error()));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(err.is_some());
  // The first failure may report the reset itself; from then on it is EPIPE.
  zorv::io::Result<usize> again = c.write(zorv::io::as_bytes("more"));
  EXPECT_EQ(again.error().kind(), ErrorKind::BrokenPipe) << text(again.error());
  const zorv::io::IoSlice parts[] = {zorv::io::IoSlice(zorv::Str("a")), zorv::io::IoSlice(zorv::Str("b"))};
  // The vectored write has to follow the same rule: an error, no signal.
  EXPECT_EQ(c.write_vectored(parts).error().kind(), ErrorKind::BrokenPipe);

  sigset_t pending;
  sigemptyset(&pending);
  // Looked up while SIGPIPE is still blocked: restoring the old mask first would deliver a pending
  // signal instead of letting the test see it.
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &old, nullptr), 0);
}

TEST(TcpListener, BindRulesAndIncomingSurvivesErrors) {
  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  EXPECT_TRUE(cloexec(l.as_raw_fd()));
  const SocketAddr addr = l.local_addr().unwrap();

  // The same port again: in use (SO_REUSEADDR does not allow two listeners).
  const int before = open_fds();
  // Binds the exact address read back from `l`, port included; with port 0 the kernel would just
  // pick another one and succeed.
  zorv::io::Result<TcpListener> twice = TcpListener::bind(addr);
  ASSERT_TRUE(twice.is_err());
  EXPECT_EQ(twice.error().kind(), ErrorKind::AddrInUse);
  EXPECT_EQ(open_fds(), before);

  // A non-blocking listener yields WouldBlock items, and iteration goes on to the next
  // connection.
  ASSERT_TRUE(l.set_nonblocking(true).is_ok());
  Incoming in = l.incoming();
  // An error is an item like any other: next() returns Some holding the failure, so callers must
  // look inside each item.
  Option<zorv::io::Result<TcpStream>> first = in.next();
  ASSERT_TRUE(first.is_some());
  EXPECT_EQ(first->error().kind(), ErrorKind::WouldBlock);
  TcpStream c = TcpStream::connect(addr).unwrap();
  int errors = 0;
  // The new connection may not be in the queue yet, so some WouldBlock items can come first. They
  // must not end the iteration; the loop stops by itself only at the first accepted stream.
  for (zorv::io::Result<TcpStream>& s : l.incoming()) {
    if (s.is_ok()) {
      // Matching the client's local address proves that this is the connection made above.
      EXPECT_EQ(s.value().peer_addr().unwrap(), c.local_addr().unwrap());
      break;
    }
    ++errors;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // With 1 ms of sleep per error this gives up after roughly 5 seconds instead of looping for
    // ever.
    ASSERT_LT(errors, 5000);
  }

  TcpListener clone = l.try_clone().unwrap();
  EXPECT_EQ(clone.local_addr().unwrap(), addr);
  ASSERT_TRUE(l.set_ttl(9).is_ok());
  EXPECT_EQ(l.ttl().unwrap(), 9u);
  EXPECT_TRUE(l.take_error().unwrap().is_none());

  zorv::io::Result<TcpListener> v6 = TcpListener::bind("[::1]:0");
  // A machine without IPv6 passes without these checks. For only_v6 the test asks that the option
  // can be read and leaves its value open.
  if (v6.is_ok()) {
    EXPECT_TRUE(v6.value().local_addr().unwrap().is_ipv6());
    EXPECT_EQ(v6.value().only_v6().is_ok(), true);
  }
}
