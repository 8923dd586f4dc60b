// The Unix-domain socket extension in one include (addresses and ancillary data come
// with it).
//
// Unix-domain sockets: `UnixStream` (a connected byte stream), `UnixListener` with
// its endless `Incoming`, and `UnixDatagram` (messages, bound or unbound).
//
//   auto listener = os::unix_::net::UnixListener::bind("/tmp/app.sock").unwrap();
//   auto client = os::unix_::net::UnixStream::connect("/tmp/app.sock").unwrap();
//   auto [server, peer] = listener.accept().unwrap();
//   auto [a, b] = os::unix_::net::UnixStream::pair().unwrap();   // connected, unnamed
//   b.peer_cred().unwrap().pid;                                  // the other end's process
//
// Paths follow zorv/std/os/unix/net/addr.hpp (shorter than 108 bytes, no NUL).
// Descriptors, including those received as ancillary data, are close-on-exec; writes
// never raise SIGPIPE (a closed peer is EPIPE, kind BrokenPipe). Time-outs follow the
// TCP rules (zero refused with "cannot set a 0 duration timeout").
#pragma once

#include "zorv/core/time.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/net/shutdown.hpp"
#include "zorv/std/os/unix/net/addr.hpp"
#include "zorv/std/os/unix/net/ancillary.hpp"
#include "zorv/std/sys/unix/net.hpp"

namespace zorv::os::unix_::net {

using time::Duration;
using zorv::net::Shutdown;

// The credentials of a peer process (SO_PEERCRED).
struct UCred {
  u32 uid;
  u32 gid;
  Option<i32> pid;
};

namespace internal {
// getsockname / getpeername of `s` as a Unix address.
ZORV_API io::Result<SocketAddr> local_addr(const sys::unix_::net::Socket& s);
ZORV_API io::Result<SocketAddr> peer_addr(const sys::unix_::net::Socket& s);
}  // namespace internal

class ZORV_API UnixStream final : public io::internal::FdStream<sys::unix_::net::Socket> {
 public:
  static io::Result<UnixStream> connect(path::Path path);
  struct Pair;
  // Two connected, unnamed streams (socketpair).
  static io::Result<Pair> pair();

  explicit UnixStream(sys::unix_::net::Socket inner) : FdStream(std::move(inner)) {}
  static UnixStream from_raw_fd(int fd) { return UnixStream(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd))); }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }

  io::Result<UnixStream> try_clone() const;
  io::Result<SocketAddr> local_addr() const { return internal::local_addr(inner_); }
  io::Result<SocketAddr> peer_addr() const { return internal::peer_addr(inner_); }
  // The peer's uid, gid and pid as the kernel recorded them at connection time.
  io::Result<UCred> peer_cred() const;

  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_timeout(d, SO_RCVTIMEO); }
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_timeout(d, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }
  io::Result<Unit> set_nonblocking(bool b) const { return inner_.set_nonblocking(b); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(int(how)); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  // SO_PASSCRED: receive the sender's credentials with each message.
  io::Result<Unit> set_passcred(bool b) const { return inner_.set_passcred(b); }
  io::Result<bool> passcred() const { return inner_.passcred(); }

  // Reads into `bufs` and the control messages into `ancillary` (its length and
  // truncated flag are set from what arrived); the byte count.
  io::Result<usize> recv_vectored_with_ancillary(Slice<io::IoSliceMut> bufs, SocketAncillary& ancillary) const;
  // Writes `bufs` with the messages of `ancillary`; the byte count.
  io::Result<usize> send_vectored_with_ancillary(Slice<const io::IoSlice> bufs, SocketAncillary& ancillary) const;

  // UnixStream { fd: N, local: ..., peer: ... }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

struct UnixStream::Pair {
  UnixStream first;
  UnixStream second;
};

class UnixIncoming;

class ZORV_API UnixListener {
 public:
  // A stream socket bound to `path` and listening (backlog 128).
  static io::Result<UnixListener> bind(path::Path path);

  explicit UnixListener(sys::unix_::net::Socket inner) : inner_(std::move(inner)) {}
  static UnixListener from_raw_fd(int fd) {
    return UnixListener(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd)));
  }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }

  struct Accepted {
    UnixStream stream;
    SocketAddr addr;
  };
  io::Result<Accepted> accept() const;
  UnixIncoming incoming() const;
  io::Result<UnixListener> try_clone() const;
  io::Result<SocketAddr> local_addr() const { return internal::local_addr(inner_); }
  io::Result<Unit> set_nonblocking(bool b) const { return inner_.set_nonblocking(b); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }

  // UnixListener { fd: N, local: ... }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  sys::unix_::net::Socket inner_;
};

// The connections of a Unix listener, without end (errors are items); borrows it.
class ZORV_API UnixIncoming {
 public:
  explicit UnixIncoming(const UnixListener& l) : listener_(&l) {}
  Option<io::Result<UnixStream>> next() const;
  // (maximum, none): the sequence never ends.
  struct SizeHint {
    usize lower;
    Option<usize> upper;
  };
  SizeHint size_hint() const { return {~usize(0), None}; }

 private:
  const UnixListener* listener_;
};
inline UnixIncoming UnixListener::incoming() const { return UnixIncoming(*this); }

class ZORV_API UnixDatagram {
 public:
  static io::Result<UnixDatagram> bind(path::Path path);
  // A socket bound to nothing.
  static io::Result<UnixDatagram> unbound();
  struct Pair;
  static io::Result<Pair> pair();

  explicit UnixDatagram(sys::unix_::net::Socket inner) : inner_(std::move(inner)) {}
  static UnixDatagram from_raw_fd(int fd) {
    return UnixDatagram(sys::unix_::net::Socket(sys::unix_::fd::FileDesc(fd)));
  }
  int as_raw_fd() const { return inner_.raw(); }
  int into_raw_fd() && { return std::move(inner_).into_raw(); }

  io::Result<Unit> connect(path::Path path) const;
  io::Result<UnixDatagram> try_clone() const;
  io::Result<SocketAddr> local_addr() const { return internal::local_addr(inner_); }
  io::Result<SocketAddr> peer_addr() const { return internal::peer_addr(inner_); }

  struct Received {
    usize len;
    SocketAddr addr;
  };
  io::Result<Received> recv_from(Slice<u8> buf) const { return recv_from_flags(buf, 0); }
  io::Result<Received> peek_from(Slice<u8> buf) const { return recv_from_flags(buf, MSG_PEEK); }
  io::Result<usize> recv(Slice<u8> buf) const { return inner_.recv_with_flags(buf, 0); }
  io::Result<usize> peek(Slice<u8> buf) const { return inner_.peek(buf); }
  io::Result<usize> send_to(Slice<const u8> buf, path::Path path) const;
  io::Result<usize> send(Slice<const u8> buf) const { return inner_.send_with_flags(buf, 0); }

  struct ReceivedWithAncillary {
    usize len;
    bool truncated;  // the datagram was longer than the buffers (MSG_TRUNC)
    io::Result<SocketAddr> addr;
  };
  io::Result<ReceivedWithAncillary> recv_vectored_with_ancillary_from(Slice<io::IoSliceMut> bufs,
                                                                      SocketAncillary& ancillary) const;
  struct ReceivedCount {
    usize len;
    bool truncated;
  };
  io::Result<ReceivedCount> recv_vectored_with_ancillary(Slice<io::IoSliceMut> bufs, SocketAncillary& ancillary) const;
  io::Result<usize> send_vectored_with_ancillary_to(Slice<const io::IoSlice> bufs, SocketAncillary& ancillary,
                                                    path::Path path) const;
  io::Result<usize> send_vectored_with_ancillary(Slice<const io::IoSlice> bufs, SocketAncillary& ancillary) const;

  io::Result<Unit> set_read_timeout(Option<Duration> d) const { return inner_.set_timeout(d, SO_RCVTIMEO); }
  io::Result<Unit> set_write_timeout(Option<Duration> d) const { return inner_.set_timeout(d, SO_SNDTIMEO); }
  io::Result<Option<Duration>> read_timeout() const { return inner_.timeout(SO_RCVTIMEO); }
  io::Result<Option<Duration>> write_timeout() const { return inner_.timeout(SO_SNDTIMEO); }
  io::Result<Unit> set_nonblocking(bool b) const { return inner_.set_nonblocking(b); }
  io::Result<Unit> set_passcred(bool b) const { return inner_.set_passcred(b); }
  io::Result<bool> passcred() const { return inner_.passcred(); }
  io::Result<Option<io::Error>> take_error() const { return inner_.take_error(); }
  io::Result<Unit> shutdown(Shutdown how) const { return inner_.shutdown(int(how)); }

  // UnixDatagram { fd: N, local: ..., peer: ... }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  io::Result<Received> recv_from_flags(Slice<u8> buf, int flags) const;
  sys::unix_::net::Socket inner_;
};

struct UnixDatagram::Pair {
  UnixDatagram first;
  UnixDatagram second;
};

}  // namespace zorv::os::unix_::net

namespace zorv::io {

// A `UnixStream` in `io::copy`, as source or destination: a socket (spliced when the other
// end may be a pipe; a file is sent to it with sendfile).
template <>
struct CopyRead<os::unix_::net::UnixStream> : CopyReadFd {
  static CopyParams properties(os::unix_::net::UnixStream& s) { return CopyParams{FdMeta::socket(), Some(s.as_raw_fd())}; }
};
template <>
struct CopyWrite<os::unix_::net::UnixStream> {
  static CopyParams properties(os::unix_::net::UnixStream& s) { return CopyParams{FdMeta::socket(), Some(s.as_raw_fd())}; }
};

}  // namespace zorv::io
