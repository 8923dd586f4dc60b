// The platform half of networking: `Socket`, one owned socket descriptor with the
// operations the TCP, UDP and Unix-domain types share, and `AddrInfo`, the owned
// result list of a host-name lookup.
//
//   io::Result<Socket> s = Socket::new_raw(AF_INET, SOCK_STREAM);   // close-on-exec
//   ZORV_TRY(s.value().connect_timeout(addr, len, Duration::from_secs(1)));
//   ZORV_TRY(s.value().write(bytes));                               // MSG_NOSIGNAL
//
// Addresses are passed as the C `sockaddr` pointer and length the kernel takes; the
// address types of the public module (zorv/std/net/) hand theirs over unchanged.
// Every descriptor made here has close-on-exec set atomically (SOCK_CLOEXEC,
// accept4, F_DUPFD_CLOEXEC). Writes never raise SIGPIPE: a closed peer is the EPIPE
// error (kind BrokenPipe). Operations are single system calls on the descriptor and
// keep no state, so a socket may be used from several threads at once by reference.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "zorv/core/time.hpp"
#include "zorv/std/sys/unix/fd.hpp"
#include "zorv/std/sys/unix/os.hpp"

namespace zorv::sys::unix_::net {
using zorv::time::Duration;
}

namespace zorv::sys::unix_::net {

class ZORV_API Socket final : public io::Read, public io::Write {
 public:
  // socket(family, ty | SOCK_CLOEXEC, 0).
  static io::Result<Socket> new_raw(int family, int ty);
  // socket() of the family of `addr` (AF_INET or AF_INET6).
  static io::Result<Socket> new_(const struct sockaddr* addr, int ty) { return new_raw(addr->sa_family, ty); }
  struct Pair;
  // socketpair(family, ty | SOCK_CLOEXEC, 0).
  static io::Result<Pair> new_pair(int family, int ty);

  // Takes ownership of a socket descriptor; panics when `fd` is -1 (FileDesc's check).
  explicit Socket(fd::FileDesc fd) : fd_(std::move(fd)) {}
  Socket(Socket&&) noexcept = default;
  Socket& operator=(Socket&&) noexcept = default;

  int raw() const { return fd_.raw(); }
  const fd::FileDesc& as_inner() const { return fd_; }
  // Gives up the descriptor without closing it.
  int into_raw() && { return std::move(fd_).into_raw(); }

  // connect(), retried on EINTR.
  io::Result<Unit> connect(const struct sockaddr* addr, socklen_t len) const;
  // A non-blocking connect() followed by a poll() loop for at most `timeout`; the
  // socket is blocking again afterwards. A zero `timeout` fails with InvalidInput
  // "cannot set a 0 duration timeout" (after the attempt has started); running out of
  // time fails with TimedOut "connection timed out"; a refused connection is the
  // socket's pending error (SO_ERROR).
  io::Result<Unit> connect_timeout(const struct sockaddr* addr, socklen_t len, Duration timeout) const;
  io::Result<Unit> bind(const struct sockaddr* addr, socklen_t len) const;
  io::Result<Unit> listen(int backlog) const;
  // accept4(..., SOCK_CLOEXEC), retried on EINTR; the peer's address goes to
  // `storage`/`len` (either may be null).
  io::Result<Socket> accept(struct sockaddr* storage, socklen_t* len) const;
  // A close-on-exec copy (fcntl F_DUPFD_CLOEXEC, lowest number 0).
  io::Result<Socket> duplicate() const;

  // recv() with flags 0.
  io::Result<usize> read(Slice<u8> buf) override { return recv_with_flags(buf, 0); }
  // recv() with MSG_PEEK.
  io::Result<usize> peek(Slice<u8> buf) const { return recv_with_flags(buf, MSG_PEEK); }
  io::Result<usize> recv_with_flags(Slice<u8> buf, int flags) const;
  // readv() of at most 1024 buffers.
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  io::Initializer initializer() const override { return io::Initializer::nop(); }
  // recvfrom() into `storage` (zeroed first); `len` receives the address length.
  io::Result<usize> recv_from(Slice<u8> buf, int flags, struct sockaddr_storage& storage, socklen_t& len) const;

  // send() with MSG_NOSIGNAL of at most 2^63 - 1 bytes.
  io::Result<usize> write(Slice<const u8> buf) override { return send_with_flags(buf, 0); }
  io::Result<usize> send_with_flags(Slice<const u8> buf, int flags) const;
  // sendmsg() with MSG_NOSIGNAL of at most 1024 buffers (writev() cannot suppress the
  // signal).
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }
  using io::Write::write_all;
  // sendto() with MSG_NOSIGNAL.
  io::Result<usize> send_to(Slice<const u8> buf, const struct sockaddr* addr, socklen_t len) const;

  // recvmsg() with MSG_CMSG_CLOEXEC (received descriptors are close-on-exec).
  io::Result<usize> recv_msg(struct msghdr& msg) const;
  // sendmsg() with MSG_NOSIGNAL.
  io::Result<usize> send_msg(const struct msghdr& msg) const;

  // SO_RCVTIMEO or SO_SNDTIMEO (`kind`). None clears the time-out; a zero duration
  // fails with InvalidInput "cannot set a 0 duration timeout"; below a microsecond
  // becomes one microsecond.
  io::Result<Unit> set_timeout(Option<Duration> dur, int kind) const;
  io::Result<Option<Duration>> timeout(int kind) const;

  // shutdown() with SHUT_RD, SHUT_WR or SHUT_RDWR.
  io::Result<Unit> shutdown(int how) const;
  io::Result<Unit> set_nodelay(bool nodelay) const { return setsockopt_int(IPPROTO_TCP, TCP_NODELAY, nodelay); }
  io::Result<bool> nodelay() const { return getsockopt_bool(IPPROTO_TCP, TCP_NODELAY); }
  io::Result<Unit> set_passcred(bool passcred) const { return setsockopt_int(SOL_SOCKET, SO_PASSCRED, passcred); }
  io::Result<bool> passcred() const { return getsockopt_bool(SOL_SOCKET, SO_PASSCRED); }
  // ioctl(FIONBIO) with 1 or 0.
  io::Result<Unit> set_nonblocking(bool nonblocking) const { return fd_.set_nonblocking(nonblocking); }
  // The pending error (SO_ERROR), none when there is none; reading clears it.
  io::Result<Option<io::Error>> take_error() const;

  // Options as C ints: the length passed is the value's size, and the length the
  // kernel returns must equal it (an equality assertion).
  io::Result<Unit> setsockopt_int(int level, int name, int value) const;
  io::Result<int> getsockopt_int(int level, int name) const;
  io::Result<bool> getsockopt_bool(int level, int name) const;
  io::Result<u32> getsockopt_u32(int level, int name) const;
  // Any other option value (ip_mreq, ipv6_mreq, timeval, ucred, ...).
  io::Result<Unit> setsockopt_raw(int level, int name, const void* value, socklen_t len) const;
  io::Result<Unit> getsockopt_raw(int level, int name, void* value, socklen_t len) const;
  // getsockname() / getpeername() into `storage` (zeroed first).
  io::Result<Unit> socket_name(struct sockaddr_storage& storage, socklen_t& len) const;
  io::Result<Unit> peer_name(struct sockaddr_storage& storage, socklen_t& len) const;

 private:
  fd::FileDesc fd_;
};

struct Socket::Pair {
  Socket first;
  Socket second;
};

// The result list of getaddrinfo(), freed with freeaddrinfo() by the destructor, walked
// one entry at a time.
class ZORV_API AddrInfo {
 public:
  // getaddrinfo(host, no service, hints with only ai_socktype = SOCK_STREAM). A host
  // with a NUL byte fails with InvalidInput "data provided contains a nul byte"; a
  // resolver failure as `cvt_gai` says.
  static io::Result<AddrInfo> lookup(Str host);
  AddrInfo(AddrInfo&& o) noexcept : head_(o.head_), cur_(o.cur_) { o.head_ = o.cur_ = nullptr; }
  AddrInfo& operator=(AddrInfo&& o) noexcept;
  AddrInfo(const AddrInfo&) = delete;
  AddrInfo& operator=(const AddrInfo&) = delete;
  ~AddrInfo();

  // The next entry, or null at the end.
  const struct addrinfo* next() {
    const struct addrinfo* r = cur_;
    if (r != nullptr) cur_ = r->ai_next;
    return r;
  }

 private:
  explicit AddrInfo(struct addrinfo* head) : head_(head), cur_(head) {}
  struct addrinfo* head_;
  struct addrinfo* cur_;
};

// A getaddrinfo() result code: 0 is success. Any failure first re-initialises the C
// library's resolver when the C library is older than 2.26 (whose resolver does not
// notice a changed /etc/resolv.conf); then EAI_SYSTEM is errno's error and any other
// code kind Other "failed to lookup address information: " and gai_strerror's text.
ZORV_API io::Result<Unit> cvt_gai(int code);

// The C library's version (zorv/std/sys/unix/os.hpp), which the resolver rule above
// depends on.
using os::GlibcVersion;
using os::glibc_version;

}  // namespace zorv::sys::unix_::net
