// TCP: `TcpStream` (a connection, a byte stream in both directions), `TcpListener`
// (accepts connections) and `Incoming` (the endless sequence of accepted connections).
//
//   io::Result<net::TcpListener> l = net::TcpListener::bind("127.0.0.1:0");
//   net::SocketAddr where = l.value().local_addr().unwrap();
//   io::Result<net::TcpStream> c = net::TcpStream::connect(where);
//   auto [server, peer] = l.value().accept().unwrap();
//   ZORV_TRY(c.value().write_all(io::as_bytes("ping")));
//
// Addresses are anything `net::to_socket_addrs` takes (zorv/std/net/to_socket_addrs.hpp);
// `connect` and `bind` try the resolved addresses in order and return the first
// success, or the error of the last attempt (InvalidInput "could not resolve to any
// addresses" when there was none). Every descriptor is close-on-exec. Writing to a
// connection the peer has closed returns the EPIPE error (kind BrokenPipe) and never
// raises SIGPIPE. Operations are single system calls that keep no state, so a stream
// may be used by reference from several threads (one reading, one writing).
#pragma once

#include "zorv/core/time.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/net/shutdown.hpp"
#include "zorv/std/net/to_socket_addrs.hpp"
#include "zorv/std/sys/unix/net.hpp"

namespace zorv::net {

using time::Duration;

class ZORV_API TcpStream final : public io::internal::FdStream<sys::unix_::net::Socket> {
 public:
  // Connects to the first address of `addr` that accepts.
  template <SocketAddrSource A>
  static io::Result<TcpStream> connect(const A& addr) {
    return connect_addrs(to_socket_addrs(addr));
  }
  // The same over an already resolved list; a failed resolution is returned unchanged.
  static io::Result<TcpStream> connect_addrs(io::Result<SocketAddrs> addrs);
  // Connects to `addr`, waiting at most `timeout`: TimedOut "connection timed out" when
  // it runs out, InvalidInput "cannot set a 0 duration timeout" for a zero `timeout`, a
  // refused connection as its OS error.
  static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout);

  explicit TcpStream(sys::unix_::net::Socket inner) : FdStream(std::move(inner)) {}
  // Takes ownership of the socket descriptor `fd`.
  static TcpStream from_raw_fd(int fd) { return TcpStream(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd))); }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }
  const sys::unix_::net::Socket& socket() const { return inner_; }

  io::Result<SocketAddr> peer_addr() const;
  io::Result<SocketAddr> local_addr() const;
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(int(how)); }
  // A second handle to the same connection (a close-on-exec duplicate descriptor).
  io::Result<TcpStream> try_clone() const;

  // Time-outs of blocking reads and writes (SO_RCVTIMEO, SO_SNDTIMEO); None waits for
  // ever, a zero duration is refused ("cannot set a 0 duration timeout"), below one
  // microsecond counts as one. A read that times out fails with WouldBlock.
  io::Result<Unit> set_read_timeout(Option<Duration> dur) const { return inner_.set_timeout(dur, SO_RCVTIMEO); }
  io::Result<Unit> set_write_timeout(Option<Duration> dur) const { return inner_.set_timeout(dur, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }

  // Reads without removing the bytes from the queue (MSG_PEEK).
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  io::Result<Unit> set_nodelay(bool nodelay) const { return inner_.set_nodelay(nodelay); }
  io::Result<bool> nodelay() const { return inner_.nodelay(); }
  // IP_TTL.
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.setsockopt_int(IPPROTO_IP, IP_TTL, int(ttl)); }
  io::Result<u32> ttl() const { return inner_.getsockopt_u32(IPPROTO_IP, IP_TTL); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool nonblocking) const { return inner_.set_nonblocking(nonblocking); }

  // Read and Write (io::internal::FdStream): recv() with flags 0, readv(), send() and
  // sendmsg() with MSG_NOSIGNAL; nothing is buffered.

  // TcpStream { addr: <local>, peer: <peer>, fd: N }, each address left out when it
  // cannot be read.
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

class Incoming;

class ZORV_API TcpListener {
 public:
  // Binds to the first address of `addr` that works (SO_REUSEADDR set, backlog 128).
  template <SocketAddrSource A>
  static io::Result<TcpListener> bind(const A& addr) {
    return bind_addrs(to_socket_addrs(addr));
  }
  static io::Result<TcpListener> bind_addrs(io::Result<SocketAddrs> addrs);

  explicit TcpListener(sys::unix_::net::Socket inner) : inner_(std::move(inner)) {}
  static TcpListener from_raw_fd(int fd) { return TcpListener(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd))); }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }
  const sys::unix_::net::Socket& socket() const { return inner_; }

  io::Result<SocketAddr> local_addr() const;

  struct Accepted {
    TcpStream stream;
    SocketAddr addr;
  };
  // Waits for the next connection (accept4, close-on-exec, retried on EINTR).
  io::Result<Accepted> accept() const;
  // The connections as they come; see `Incoming`.
  Incoming incoming() const;

  io::Result<TcpListener> try_clone() const;
  io::Result<Unit> set_ttl(u32 ttl) const { return inner_.setsockopt_int(IPPROTO_IP, IP_TTL, int(ttl)); }
  io::Result<u32> ttl() const { return inner_.getsockopt_u32(IPPROTO_IP, IP_TTL); }
  // IPV6_V6ONLY.
  io::Result<Unit> set_only_v6(bool only) const { return inner_.setsockopt_int(IPPROTO_IPV6, IPV6_V6ONLY, only); }
  io::Result<bool> only_v6() const { return inner_.getsockopt_bool(IPPROTO_IPV6, IPV6_V6ONLY); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> set_nonblocking(bool nonblocking) const { return inner_.set_nonblocking(nonblocking); }

  // TcpListener { addr: <local>, fd: N }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  sys::unix_::net::Socket inner_;
};

// The connections of a listener, without end: each `next()` is one `accept`, and an
// error (a full descriptor table, a connection reset before it was accepted) is an
// item of its own after which iteration goes on. Borrows the listener.
//
//   for (io::Result<net::TcpStream>& s : listener.incoming()) { ... break; }
class ZORV_API Incoming {
 public:
  explicit Incoming(const TcpListener& listener) : listener_(&listener) {}
  // Always present.
  Option<io::Result<TcpStream>> next() const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

  struct Sentinel {};
  class Iterator {
   public:
    explicit Iterator(const Incoming& in) : in_(&in), cur_(in.next_stream()) {}
    io::Result<TcpStream>& operator*() { return cur_; }
    Iterator& operator++() {
      cur_ = in_->next_stream();
      return *this;
    }
    friend bool operator==(const Iterator&, Sentinel) { return false; }

   private:
    const Incoming* in_;
    io::Result<TcpStream> cur_;
  };
  Iterator begin() const { return Iterator(*this); }
  Sentinel end() const { return {}; }

 private:
  io::Result<TcpStream> next_stream() const;
  const TcpListener* listener_;
};

inline Incoming TcpListener::incoming() const { return Incoming(*this); }

namespace internal {
// The local or peer address of a socket, through sockaddr_to_addr.
ZORV_API io::Result<SocketAddr> socket_addr(const sys::unix_::net::Socket& s, bool peer);
// The error of an address list that had no address to try.
ZORV_API io::Error no_addresses();
}  // namespace internal

}  // namespace zorv::net

namespace zorv::io {

// A `TcpStream` in `io::copy`, as source or destination: a socket (spliced when the other
// end may be a pipe; a file is sent to it with sendfile).
template <>
struct CopyRead<net::TcpStream> : CopyReadFd {
  static CopyParams properties(net::TcpStream& s) { return CopyParams{FdMeta::socket(), Some(s.as_raw_fd())}; }
};
template <>
struct CopyWrite<net::TcpStream> {
  static CopyParams properties(net::TcpStream& s) { return CopyParams{FdMeta::socket(), Some(s.as_raw_fd())}; }
};

}  // namespace zorv::io
