/*
 * Opens, binds and accepts TCP sockets and reports their addresses. Connecting and binding give
 * `each_addr` a step to run on the resolved addresses; the step creates a Socket, sets it up, and
 * moves it into a stream or listener only after the calls before have succeeded. A failure leaves
 * the step early, and the socket still held there closes itself. `Incoming` repeats `accept` on a
 * listener it only points to, so that listener has to outlive it.
 */
#include "zorv/std/net/tcp.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/std/net/each_addr.hpp"

namespace zorv::net {

using sys::unix_::net::Socket;

namespace internal {

// `storage` and `len` go in unset: the name call fills them, and the early return on its failure
// keeps the conversion from reading them.
io::Result<SocketAddr> socket_addr(const Socket& s, bool peer) {
  struct sockaddr_storage storage;
  socklen_t len;
  ZORV_TRY(peer ? s.peer_name(storage, len) : s.socket_name(storage, len));
  return sockaddr_to_addr(storage, len);
}

io::Error no_addresses() { return io::Error(io::ErrorKind::InvalidInput, "could not resolve to any addresses"); }

}  // namespace internal

// ---- TcpStream ------------------------------------------------------------------

io::Result<TcpStream> TcpStream::connect_addrs(io::Result<SocketAddrs> addrs) {
  return internal::each_addr<TcpStream>(std::move(addrs), [](const SocketAddr& a) -> io::Result<TcpStream> {
    io::Result<Socket> s = Socket::new_(a.as_sockaddr(), SOCK_STREAM);
    if (s.is_err()) return Err(std::move(s.error()));
    // On failure the socket is closed by its destructor before the error is returned.
    ZORV_TRY(s.value().connect(a.as_sockaddr(), a.sockaddr_len()));
    return Ok(TcpStream(std::move(s.value())));
  });
}

// Takes one address, not a list, so `timeout` bounds a single attempt and no other address is
// tried after it.
io::Result<TcpStream> TcpStream::connect_timeout(const SocketAddr& addr, Duration timeout) {
  io::Result<Socket> s = Socket::new_(addr.as_sockaddr(), SOCK_STREAM);
  if (s.is_err()) return Err(std::move(s.error()));
  ZORV_TRY(s.value().connect_timeout(addr.as_sockaddr(), addr.sockaddr_len(), timeout));
  return Ok(TcpStream(std::move(s.value())));
}

io::Result<SocketAddr> TcpStream::peer_addr() const { return internal::socket_addr(inner_, true); }
io::Result<SocketAddr> TcpStream::local_addr() const { return internal::socket_addr(inner_, false); }

// Both handles share one open file description, so non-blocking mode or a socket option set
// through one also holds for the other.
io::Result<TcpStream> TcpStream::try_clone() const {
  io::Result<Socket> s = inner_.duplicate();
  if (s.is_err()) return Err(std::move(s.error()));
  return Ok(TcpStream(std::move(s.value())));
}

// Both addresses are asked for at the time of printing; an error drops just that field, and `fd`
// is still written.
fmt::Result TcpStream::fmt_debug(fmt::Formatter& f) const {
  fmt::DebugStruct d = f.debug_struct("TcpStream");
  io::Result<SocketAddr> local = local_addr();
  if (local.is_ok()) d.field("addr", local.value());
  io::Result<SocketAddr> peer = peer_addr();
  if (peer.is_ok()) d.field("peer", peer.value());
  const int fd = inner_.raw();
  return d.field("fd", fd).finish();
}

// ---- TcpListener ----------------------------------------------------------------

io::Result<TcpListener> TcpListener::bind_addrs(io::Result<SocketAddrs> addrs) {
  return internal::each_addr<TcpListener>(std::move(addrs), [](const SocketAddr& a) -> io::Result<TcpListener> {
    io::Result<Socket> s = Socket::new_(a.as_sockaddr(), SOCK_STREAM);
    if (s.is_err()) return Err(std::move(s.error()));
    const Socket& sock = s.value();
    // Has to come before `bind`, which consults the option; without it a restarted server can be
    // refused its port while old connections sit in TIME_WAIT.
    ZORV_TRY(sock.setsockopt_int(SOL_SOCKET, SO_REUSEADDR, 1));
    ZORV_TRY(sock.bind(a.as_sockaddr(), a.sockaddr_len()));
    // Always 128, whatever the system's maximum.
    ZORV_TRY(sock.listen(128));
    return Ok(TcpListener(std::move(s.value())));
  });
}

io::Result<SocketAddr> TcpListener::local_addr() const { return internal::socket_addr(inner_, false); }

io::Result<TcpListener::Accepted> TcpListener::accept() const {
  struct sockaddr_storage storage = {};
  // Goes in as the room in `storage` and comes back as the length of the peer's address, which the
  // conversion relies on.
  socklen_t len = sizeof storage;
  io::Result<Socket> s = inner_.accept(reinterpret_cast<struct sockaddr*>(&storage), &len);
  if (s.is_err()) return Err(std::move(s.error()));
  io::Result<SocketAddr> addr = internal::sockaddr_to_addr(storage, len);
  // The connection is already accepted at this point; leaving here destroys `s` and so closes it.
  if (addr.is_err()) return Err(std::move(addr.error()));
  return Ok(Accepted{TcpStream(std::move(s.value())), addr.value()});
}

io::Result<TcpListener> TcpListener::try_clone() const {
  io::Result<Socket> s = inner_.duplicate();
  if (s.is_err()) return Err(std::move(s.error()));
  return Ok(TcpListener(std::move(s.value())));
}

fmt::Result TcpListener::fmt_debug(fmt::Formatter& f) const {
  fmt::DebugStruct d = f.debug_struct("TcpListener");
  io::Result<SocketAddr> local = local_addr();
  if (local.is_ok()) d.field("addr", local.value());
  const int fd = inner_.raw();
  return d.field("fd", fd).finish();
}

// ---- Incoming -------------------------------------------------------------------

io::Result<TcpStream> Incoming::next_stream() const {
  io::Result<TcpListener::Accepted> r = listener_->accept();
  if (r.is_err()) return Err(std::move(r.error()));
  return Ok(std::move(r.value().stream));
}

// Errors are wrapped in Some as well, so a loop waiting for None does not end; the caller has to
// break out.
Option<io::Result<TcpStream>> Incoming::next() const { return Some(next_stream()); }

fmt::Result Incoming::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Incoming").field("listener", *listener_).finish();
}

}  // namespace zorv::net
