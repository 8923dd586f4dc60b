/*
 * Implements Unix-domain stream, listener and datagram sockets on top of `Socket`. Calls that take
 * a path first turn it into a sockaddr_un, so a bad path fails before any socket is opened or any
 * data is sent. Addresses coming back from the kernel go through SocketAddr::from_parts. Messages
 * with control data pass through recv_anc and send_anc, which fill a msghdr from the caller's
 * buffers and keep the SocketAncillary in step with the result.
 */
#include "zorv/std/os/unix/net/net.hpp"

#include <cerrno>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/std/sys/unix/cvt.hpp"

namespace zorv::os::unix_::net {

using sys::unix_::net::Socket;

namespace {

// A system call that fills a zeroed sockaddr_un (capacity 110), then from_parts.
template <class F>
io::Result<SocketAddr> addr_of(F call) {
  struct sockaddr_un a = {};
  // The length works both ways: the call reads it as the room available and overwrites it with the
  // size of the address, which from_parts needs to tell the kinds apart.
  socklen_t len = sizeof a;
  ZORV_TRY(call(reinterpret_cast<struct sockaddr*>(&a), &len));
  return SocketAddr::from_parts(a, len);
}

// Turns a socket result into a result of the public type `T`, which must be constructible from a
// Socket; an error moves across unchanged.
template <class T>
io::Result<T> wrap(io::Result<Socket> s) {
  if (s.is_err()) return Err(std::move(s.error()));
  return Ok(T(std::move(s.value())));
}

// recvmsg() with the caller's buffers and control buffer; the name goes to `name`.
io::Result<usize> recv_anc(const Socket& s, Slice<io::IoSliceMut> bufs, SocketAncillary& anc,
                           struct sockaddr_un& name, socklen_t& name_len, int& flags) {
  struct msghdr msg = {};
  name = {};
  msg.msg_name = &name;
  msg.msg_namelen = sizeof name;
  // The cast relies on IoSliceMut having exactly the layout of iovec, so the caller's array serves
  // as the scatter list without a copy.
  msg.msg_iov = reinterpret_cast<struct iovec*>(bufs.data());
  msg.msg_iovlen = bufs.len();
  // On input this is the whole capacity, not the bytes in use, so messages left in the buffer from
  // earlier are overwritten. On return the kernel has replaced it with the bytes it wrote.
  msg.msg_controllen = anc.capacity();
  if (anc.capacity() != 0) msg.msg_control = anc.data();
  io::Result<usize> n = s.recv_msg(msg);
  // A failed receive returns before set_received, leaving the recorded length and truncation flag
  // of `anc` as they were.
  if (n.is_err()) return n;
  // This length is what bounds a later walk through messages(). MSG_CTRUNC reports lost control
  // data and is separate from MSG_TRUNC, which concerns the datagram's own bytes.
  anc.set_received(msg.msg_controllen, (msg.msg_flags & MSG_CTRUNC) != 0);
  name_len = msg.msg_namelen;
  flags = msg.msg_flags;
  return n;
}

// sendmsg() of the caller's buffers and control messages, to `name` when given.
io::Result<usize> send_anc(const Socket& s, Slice<const io::IoSlice> bufs, SocketAncillary& anc,
                           const internal::SockaddrUn* name) {
  struct msghdr msg = {};
  if (name != nullptr) {
    // msghdr has no const fields although sendmsg only reads through them, hence this cast and the
    // one on the buffers below.
    msg.msg_name = const_cast<struct sockaddr_un*>(&name->addr);
    msg.msg_namelen = name->len;
  }
  msg.msg_iov = reinterpret_cast<struct iovec*>(const_cast<io::IoSlice*>(bufs.data()));
  msg.msg_iovlen = bufs.len();
  // Only the filled part is sent, unlike the capacity given when receiving. With no messages
  // msg_control stays null, and the call is an ordinary gathered send.
  msg.msg_controllen = anc.len();
  if (anc.len() != 0) msg.msg_control = anc.data();
  // The flag describes a receive, so it is cleared once the buffer is used for sending, whether or
  // not the send succeeds.
  anc.reset_truncated();
  return s.send_msg(msg);
}

template <class T>
fmt::Result debug_socket(fmt::Formatter& f, Str name, const Socket& s, bool with_peer) {
  fmt::DebugStruct d = f.debug_struct(name);
  const int fd = s.raw();
  d.field("fd", fd);
  io::Result<SocketAddr> local = internal::local_addr(s);
  // Either address is left out when its lookup fails, so formatting still works on, say, a
  // datagram socket with no peer, where getpeername fails.
  if (local.is_ok()) d.field("local", local.value());
  if (with_peer) {
    io::Result<SocketAddr> peer = internal::peer_addr(s);
    if (peer.is_ok()) d.field("peer", peer.value());
  }
  return d.finish();
}

}  // namespace

namespace internal {
io::Result<SocketAddr> local_addr(const Socket& s) {
  // The lambda supplies the system call and addr_of supplies the buffer, so the two lookups differ
  // only in the function called.
  return addr_of([&](struct sockaddr* a, socklen_t* len) { return sys::unix_::cvt(::getsockname(s.raw(), a, len)); });
}
io::Result<SocketAddr> peer_addr(const Socket& s) {
  return addr_of([&](struct sockaddr* a, socklen_t* len) { return sys::unix_::cvt(::getpeername(s.raw(), a, len)); });
}
}  // namespace internal

// ---- UnixStream -----------------------------------------------------------------

io::Result<UnixStream> UnixStream::connect(path::Path path) {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  io::Result<Socket> s = Socket::new_raw(AF_UNIX, SOCK_STREAM);
  if (s.is_err()) return Err(std::move(s.error()));
  ZORV_TRY(s.value().connect(addr.value().ptr(), addr.value().len));
  return Ok(UnixStream(std::move(s.value())));
}

io::Result<UnixStream::Pair> UnixStream::pair() {
  io::Result<Socket::Pair> p = Socket::new_pair(AF_UNIX, SOCK_STREAM);
  if (p.is_err()) return Err(std::move(p.error()));
  return Ok(Pair{UnixStream(std::move(p.value().first)), UnixStream(std::move(p.value().second))});
}

io::Result<UnixStream> UnixStream::try_clone() const { return wrap<UnixStream>(inner_.duplicate()); }

// SO_PEERCRED gives the credentials the kernel recorded when the connection or pair was made, so
// later changes of identity in the peer process do not show.
io::Result<UCred> UnixStream::peer_cred() const {
  struct ucred c = {1, 1, 1};
  socklen_t len = sizeof c;
  const int r = ::getsockopt(inner_.raw(), SOL_SOCKET, SO_PEERCRED, &c, &len);
  if (r != 0 || len != sizeof c) return Err(io::Error::last_os_error());
  return Ok(UCred{c.uid, c.gid, Some(i32(c.pid))});
}

io::Result<usize> UnixStream::recv_vectored_with_ancillary(Slice<io::IoSliceMut> bufs,
                                                           SocketAncillary& ancillary) const {
  struct sockaddr_un name;
  socklen_t name_len = 0;
  int flags = 0;
  // The sender's name and the flags are required by recv_anc but dropped here; callers see lost
  // control data through `ancillary.truncated()`.
  return recv_anc(inner_, bufs, ancillary, name, name_len, flags);
}

io::Result<usize> UnixStream::send_vectored_with_ancillary(Slice<const io::IoSlice> bufs,
                                                           SocketAncillary& ancillary) const {
  return send_anc(inner_, bufs, ancillary, nullptr);
}

fmt::Result UnixStream::fmt_debug(fmt::Formatter& f) const {
  return debug_socket<UnixStream>(f, "UnixStream", inner_, true);
}

// ---- UnixListener ---------------------------------------------------------------

io::Result<UnixListener> UnixListener::bind(path::Path path) {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  io::Result<Socket> s = Socket::new_raw(AF_UNIX, SOCK_STREAM);
  if (s.is_err()) return Err(std::move(s.error()));
  // Binding comes before listening so that the socket has its name when it starts to take
  // connections. For a path name, bind creates the file and fails if the path already exists.
  ZORV_TRY(s.value().bind(addr.value().ptr(), addr.value().len));
  ZORV_TRY(s.value().listen(128));
  return Ok(UnixListener(std::move(s.value())));
}

io::Result<UnixListener::Accepted> UnixListener::accept() const {
  struct sockaddr_un a = {};
  socklen_t len = sizeof a;
  io::Result<Socket> s = inner_.accept(reinterpret_cast<struct sockaddr*>(&a), &len);
  if (s.is_err()) return Err(std::move(s.error()));
  // A client that never bound its socket is normal here and gives an unnamed address, not an
  // error.
  io::Result<SocketAddr> addr = SocketAddr::from_parts(a, len);
  if (addr.is_err()) return Err(std::move(addr.error()));
  return Ok(Accepted{UnixStream(std::move(s.value())), addr.value()});
}

io::Result<UnixListener> UnixListener::try_clone() const { return wrap<UnixListener>(inner_.duplicate()); }

fmt::Result UnixListener::fmt_debug(fmt::Formatter& f) const {
  return debug_socket<UnixListener>(f, "UnixListener", inner_, false);
}

// Never yields None, so a loop over it ends only when the caller leaves it. A failed accept is
// handed out as an item, and the following call tries again.
Option<io::Result<UnixStream>> UnixIncoming::next() const {
  io::Result<UnixListener::Accepted> a = listener_->accept();
  if (a.is_err()) return Some(io::Result<UnixStream>(Err(std::move(a.error()))));
  return Some(io::Result<UnixStream>(Ok(std::move(a.value().stream))));
}

// ---- UnixDatagram ---------------------------------------------------------------

io::Result<UnixDatagram> UnixDatagram::bind(path::Path path) {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  io::Result<Socket> s = Socket::new_raw(AF_UNIX, SOCK_DGRAM);
  if (s.is_err()) return Err(std::move(s.error()));
  ZORV_TRY(s.value().bind(addr.value().ptr(), addr.value().len));
  return Ok(UnixDatagram(std::move(s.value())));
}

// With no address of its own, this socket can send, but a receiver sees an unnamed sender and has
// no path to reply to.
io::Result<UnixDatagram> UnixDatagram::unbound() { return wrap<UnixDatagram>(Socket::new_raw(AF_UNIX, SOCK_DGRAM)); }

io::Result<UnixDatagram::Pair> UnixDatagram::pair() {
  io::Result<Socket::Pair> p = Socket::new_pair(AF_UNIX, SOCK_DGRAM);
  if (p.is_err()) return Err(std::move(p.error()));
  return Ok(Pair{UnixDatagram(std::move(p.value().first)), UnixDatagram(std::move(p.value().second))});
}

// This sets the peer in the kernel and changes no member, which is why it can be const.
io::Result<Unit> UnixDatagram::connect(path::Path path) const {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  return inner_.connect(addr.value().ptr(), addr.value().len);
}

io::Result<UnixDatagram> UnixDatagram::try_clone() const { return wrap<UnixDatagram>(inner_.duplicate()); }

io::Result<UnixDatagram::Received> UnixDatagram::recv_from_flags(Slice<u8> buf, int flags) const {
  // addr_of returns only the address, so the byte count leaves the lambda through this captured
  // variable. The 0 in the lambda's Ok merely signals success; `n` is meaningful once `addr` is
  // known to be good.
  usize n = 0;
  io::Result<SocketAddr> addr = addr_of([&](struct sockaddr* a, socklen_t* len) -> io::Result<int> {
    const ssize_t r = ::recvfrom(inner_.raw(), buf.data(), buf.len(), flags, a, len);
    if (r == -1) return Err(io::Error::last_os_error());
    n = usize(r);
    return Ok(0);
  });
  if (addr.is_err()) return Err(std::move(addr.error()));
  return Ok(Received{n, addr.value()});
}

io::Result<usize> UnixDatagram::send_to(Slice<const u8> buf, path::Path path) const {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  return inner_.send_to(buf, addr.value().ptr(), addr.value().len);
}

io::Result<UnixDatagram::ReceivedWithAncillary> UnixDatagram::recv_vectored_with_ancillary_from(
    Slice<io::IoSliceMut> bufs, SocketAncillary& ancillary) const {
  struct sockaddr_un name;
  socklen_t name_len = 0;
  int flags = 0;
  io::Result<usize> n = recv_anc(inner_, bufs, ancillary, name, name_len, flags);
  if (n.is_err()) return Err(std::move(n.error()));
  // The address is stored as a Result of its own, so one that cannot be converted does not cost
  // the caller the data already received. MSG_TRUNC means the datagram was longer than the buffers
  // and its tail is gone.
  return Ok(ReceivedWithAncillary{n.value(), (flags & MSG_TRUNC) != 0, SocketAddr::from_parts(name, name_len)});
}

io::Result<UnixDatagram::ReceivedCount> UnixDatagram::recv_vectored_with_ancillary(
    Slice<io::IoSliceMut> bufs, SocketAncillary& ancillary) const {
  // Goes through the variant with an address and drops that part, so a sender address that fails
  // to convert is not reported here.
  io::Result<ReceivedWithAncillary> r = recv_vectored_with_ancillary_from(bufs, ancillary);
  if (r.is_err()) return Err(std::move(r.error()));
  return Ok(ReceivedCount{r.value().len, r.value().truncated});
}

io::Result<usize> UnixDatagram::send_vectored_with_ancillary_to(Slice<const io::IoSlice> bufs,
                                                                SocketAncillary& ancillary,
                                                                path::Path path) const {
  io::Result<internal::SockaddrUn> addr = internal::sockaddr_un(path);
  if (addr.is_err()) return Err(std::move(addr.error()));
  // The msghdr will point into the local `addr`, which stays alive until the send has returned.
  return send_anc(inner_, bufs, ancillary, &addr.value());
}

io::Result<usize> UnixDatagram::send_vectored_with_ancillary(Slice<const io::IoSlice> bufs,
                                                             SocketAncillary& ancillary) const {
  // A null name leaves the destination to the peer set by connect or pair.
  return send_anc(inner_, bufs, ancillary, nullptr);
}

fmt::Result UnixDatagram::fmt_debug(fmt::Formatter& f) const {
  return debug_socket<UnixDatagram>(f, "UnixDatagram", inner_, true);
}

}  // namespace zorv::os::unix_::net
