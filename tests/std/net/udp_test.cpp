// UDP sockets over real sockets on 127.0.0.1 and ::1.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>

#include "tests/std/net/net_test_util.hpp"

using namespace zorv::net;
using net_test::debug;
using net_test::show;
using net_test::text;
using zorv::None;
using zorv::Some;
using zorv::u8;
using zorv::usize;
using zorv::io::ErrorKind;
using zorv::time::Duration;

namespace {
// Received buffers have no terminating NUL, so the text is built from the count a receive
// returned; stale bytes past n stay out of it.
std::string str(const u8* p, usize n) { return std::string(reinterpret_cast<const char*>(p), n); }
}  // namespace

TEST(UdpSocket, EchoOverIpv4AndIpv6) {
  for (const char* where : {"127.0.0.1:0", "[::1]:0"}) {
    SCOPED_TRACE(where);
    // Port 0 lets the kernel pick a free port, so a and b can bind the same text without clashing,
    // and the real ports must be read back with local_addr. The first bind stays a Result because
    // a host may lack IPv6.
    zorv::io::Result<UdpSocket> a = UdpSocket::bind(where);
    // GTEST_SKIP returns from the whole test body, not just this pass. IPv6 comes last in the
    // list, so the IPv4 pass has already run by then.
    if (a.is_err() && std::string(where) == "[::1]:0") GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_TRUE(a.is_ok());
    UdpSocket b = UdpSocket::bind(where).unwrap();
    EXPECT_TRUE((::fcntl(a.value().as_raw_fd(), F_GETFD) & FD_CLOEXEC) != 0);
    const SocketAddr a_addr = a.value().local_addr().unwrap();
    const SocketAddr b_addr = b.local_addr().unwrap();

    EXPECT_EQ(a.value().send_to(zorv::io::as_bytes("ping"), b_addr).unwrap(), 4u);
    u8 buf[16];
    UdpSocket::Received p = b.peek_from(buf).unwrap();  // left in the queue
    EXPECT_EQ(p.len, 4u);
    // The peek above did not consume the datagram, so this receive returns the same four bytes
    // from the same sender.
    auto [n, from] = b.recv_from(buf).unwrap();
    EXPECT_EQ(str(buf, n), "ping");
    EXPECT_EQ(from, a_addr);
    EXPECT_EQ(p.addr, a_addr);

    // A datagram longer than the buffer is cut to it.
    ASSERT_TRUE(b.send_to(zorv::io::as_bytes("0123456789"), from).is_ok());
    u8 small[3];
    // Ten bytes were sent and three fit. UDP drops the other seven rather than keeping them for
    // the next receive.
    EXPECT_EQ(a.value().recv_from(small).unwrap().len, 3u);

    // Connected: send and recv without addresses; a 0-byte datagram is a datagram.
    ASSERT_TRUE(a.value().connect(b_addr).is_ok());
    EXPECT_EQ(a.value().peer_addr().unwrap(), b_addr);
    ASSERT_TRUE(b.connect(a_addr).is_ok());
    EXPECT_EQ(a.value().send(zorv::io::as_bytes("")).unwrap(), 0u);
    EXPECT_EQ(a.value().send(zorv::io::as_bytes("hi")).unwrap(), 2u);
    // The empty datagram takes its own place in the queue ahead of "hi". So the counts are 0, then
    // 2 for the peek, then 2 again for the receive that removes it. A count of 0 here does not
    // mean end of stream.
    EXPECT_EQ(b.recv(buf).unwrap(), 0u);
    EXPECT_EQ(b.peek(buf).unwrap(), 2u);
    EXPECT_EQ(b.recv(buf).unwrap(), 2u);
  }
}

TEST(UdpSocket, SendToRulesAndErrors) {
  UdpSocket s = UdpSocket::bind(std::pair(Ipv4Addr::LOCALHOST, 0)).unwrap();
  EXPECT_EQ(text(s.send_to(zorv::io::as_bytes("x"), zorv::Vec<SocketAddr>()).error()), "no addresses to send data to");
  EXPECT_EQ(text(s.send_to(zorv::io::as_bytes("x"), "nohostport").error()), "invalid socket address");
  // A text address that needs no lookup.
  UdpSocket t = UdpSocket::bind("127.0.0.1:0").unwrap();
  const std::string target = show(t.local_addr().unwrap());
  EXPECT_EQ(s.send_to(zorv::io::as_bytes("abc"), target.c_str()).unwrap(), 3u);
  u8 buf[8];
  EXPECT_EQ(t.recv_from(buf).unwrap().len, 3u);
  // An unconnected socket has no peer.
  EXPECT_EQ(t.peer_addr().error().kind(), ErrorKind::NotConnected);
}

TEST(UdpSocket, OptionsAndTimeouts) {
  UdpSocket s = UdpSocket::bind("127.0.0.1:0").unwrap();
  EXPECT_FALSE(s.broadcast().unwrap());
  ASSERT_TRUE(s.set_broadcast(true).is_ok());
  EXPECT_TRUE(s.broadcast().unwrap());
  ASSERT_TRUE(s.set_multicast_loop_v4(false).is_ok());
  EXPECT_FALSE(s.multicast_loop_v4().unwrap());
  ASSERT_TRUE(s.set_multicast_ttl_v4(3).is_ok());
  EXPECT_EQ(s.multicast_ttl_v4().unwrap(), 3u);
  ASSERT_TRUE(s.set_ttl(33).is_ok());
  EXPECT_EQ(s.ttl().unwrap(), 33u);
  EXPECT_TRUE(s.take_error().unwrap().is_none());

  // The two WouldBlock checks below have different causes. The first comes from this timeout
  // expiring on a blocking socket; for the second, the socket is made nonblocking and the timeout
  // is cleared, so only the mode can produce it.
  ASSERT_TRUE(s.set_read_timeout(Some(Duration::from_millis(20))).is_ok());
  // The outer unwrap takes the Result and the inner one the Option, where None stands for no
  // timeout. The 30 ms upper bound leaves room for one 10 ms tick of rounding.
  const Duration back = s.read_timeout().unwrap().unwrap();  // rounded up to a clock tick
  EXPECT_TRUE(back >= Duration::from_millis(20) && back <= Duration::from_millis(30));
  u8 buf[4];
  EXPECT_EQ(s.recv_from(buf).error().kind(), ErrorKind::WouldBlock);
  // For the kernel a zero timeout means wait forever, so a zero duration is refused instead of
  // being passed on.
  EXPECT_EQ(text(s.set_write_timeout(Some(Duration::ZERO)).error()), "cannot set a 0 duration timeout");
  ASSERT_TRUE(s.set_nonblocking(true).is_ok());
  ASSERT_TRUE(s.set_read_timeout(None).is_ok());
  EXPECT_EQ(s.recv(buf).error().kind(), ErrorKind::WouldBlock);

  // Membership: leaving a group never joined is the kernel's error; joined on the
  // loopback interface, leaving works once.
  const Ipv4Addr group(239, 255, 77, 1);
  EXPECT_TRUE(s.leave_multicast_v4(group, Ipv4Addr::LOCALHOST).is_err());
  if (s.join_multicast_v4(group, Ipv4Addr::LOCALHOST).is_ok()) {
    EXPECT_TRUE(s.leave_multicast_v4(group, Ipv4Addr::LOCALHOST).is_ok());
    EXPECT_TRUE(s.leave_multicast_v4(group, Ipv4Addr::LOCALHOST).is_err());
  }
  zorv::io::Result<UdpSocket> v6 = UdpSocket::bind("[::1]:0");
  if (v6.is_ok()) {
    ASSERT_TRUE(v6.value().set_multicast_loop_v6(false).is_ok());
    EXPECT_FALSE(v6.value().multicast_loop_v6().unwrap());
    // The last argument is an interface index, not an address as in the IPv4 calls. The group
    // ff02::77 was never joined, so leaving it fails.
    EXPECT_TRUE(v6.value().leave_multicast_v6(Ipv6Addr(0xff02, 0, 0, 0, 0, 0, 0, 0x77), 1).is_err());
  }

  UdpSocket c = s.try_clone().unwrap();
  // A separate socket bound to port 0 would get another port, so equal addresses show that the
  // clone refers to the same bound socket.
  EXPECT_EQ(c.local_addr().unwrap(), s.local_addr().unwrap());
  EXPECT_EQ(debug(s), "UdpSocket { addr: " + show(s.local_addr().unwrap()) +
                          ", fd: " + std::to_string(s.as_raw_fd()) + " }");
}
