/*
 * Turns socket and resolver calls into `io::Result` values. A system call's -1 becomes the error
 * in errno, through `cvt`, `cvt_r` or `count`, and a new descriptor is put into a `FileDesc` at
 * once, so a `Socket` owns it from then on. The byte-moving methods cap their lengths and may
 * transfer less than asked, which the caller sees in the returned count. Option access funnels
 * through the two raw option methods, on which the time-outs and the pending-error check are
 * built. Name lookup is separate: `AddrInfo` takes over the list from getaddrinfo, and `cvt_gai`
 * translates its own set of codes.
 */
#include "zorv/std/sys/unix/net.hpp"

#include <poll.h>
#include <resolv.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/sys/unix/cvt.hpp"
#include "zorv/std/sys/unix/os.hpp"
#include "zorv/std/sys/unix/time.hpp"

namespace zorv::sys::unix_::net {

namespace {

// Must wrap the system call directly, since errno is read here. Zero is passed on as Ok(0), not as
// an error.
io::Result<usize> count(ssize_t r) {
  if (r == -1) return Err(io::Error::last_os_error());
  return Ok(usize(r));
}
// A longer buffer is not refused: the call handles the first part, and the count returned tells
// the caller where to go on.
usize clamp_len(usize len) { return len < fd::READ_LIMIT ? len : fd::READ_LIMIT; }
// Buffers past the cap are left out of the call, because the kernel rejects an oversized array
// outright instead of doing part of it.
usize clamp_iov(usize n) { return n < fd::MAX_IOV ? n : fd::MAX_IOV; }

io::Error zero_timeout() { return io::Error(io::ErrorKind::InvalidInput, "cannot set a 0 duration timeout"); }

}  // namespace

io::Result<Socket> Socket::new_raw(int family, int ty) {
  io::Result<int> fd = cvt(::socket(family, ty | SOCK_CLOEXEC, 0));
  if (fd.is_err()) return Err(std::move(fd.error()));
  return Ok(Socket(fd::FileDesc(fd.value())));
}

io::Result<Socket::Pair> Socket::new_pair(int family, int ty) {
  // Holds descriptors only once socketpair has succeeded, so the early return on failure has
  // nothing to close.
  int fds[2];
  ZORV_TRY(cvt(::socketpair(family, ty | SOCK_CLOEXEC, 0, fds)));
  return Ok(Pair{Socket(fd::FileDesc(fds[0])), Socket(fd::FileDesc(fds[1]))});
}

io::Result<Unit> Socket::connect(const struct sockaddr* addr, socklen_t len) const {
  ZORV_TRY(cvt_r([&] { return ::connect(raw(), addr, len); }));
  return Ok();
}

// Starts the attempt in non-blocking mode, then waits for the socket to become writable. Blocking
// mode is set again before the outcome is looked at, so it also holds on the error returns below,
// even for a socket that was non-blocking when passed in.
io::Result<Unit> Socket::connect_timeout(const struct sockaddr* addr, socklen_t len, Duration timeout) const {
  ZORV_TRY(set_nonblocking(true));
  const int r = ::connect(raw(), addr, len);
  // Saved now because the mode switch on the next line is a system call too and may overwrite
  // errno.
  const int err = r == -1 ? os::errno_() : 0;
  ZORV_TRY(set_nonblocking(false));
  // A connection made at once succeeds whatever `timeout` is, even zero.
  if (r == 0) return Ok();
  // EINPROGRESS alone means that the attempt goes on in the background; any other code is final.
  if (err != EINPROGRESS) return Err(io::Error::from_raw_os_error(err));

  // The check comes only now: the attempt has already started.
  if (timeout.is_zero()) return Err(zero_timeout());

  const time::inner::Instant start = time::inner::Instant::now();
  for (;;) {
    // Measured afresh each round, so interrupted or early-ending polls do not extend the total
    // wait. If the clock appears to step back, the elapsed time counts as zero.
    const Duration elapsed = time::inner::Instant::now().checked_sub_instant(start).unwrap_or(Duration::ZERO);
    if (elapsed >= timeout) return Err(io::Error(io::ErrorKind::TimedOut, "connection timed out"));

    // The time left in whole milliseconds, at least 1 (so a sub-millisecond rest still
    // waits) and at most what poll() takes.
    const Duration left = *timeout.checked_sub(elapsed);
    // With 2.0305 s left this gives 2000 + 30 = 2030 ms. The lost half millisecond is picked up by
    // a later round, where 0 is raised to 1. Overflow saturates and is then cut to INT_MAX, so a
    // huge time-out is waited out in several polls.
    u64 ms;
    if (__builtin_mul_overflow(left.as_secs(), u64(1000), &ms)) ms = UINT64_MAX;
    if (__builtin_add_overflow(ms, u64(left.subsec_nanos() / 1'000'000), &ms)) ms = UINT64_MAX;
    if (ms == 0) ms = 1;
    if (ms > u64(INT_MAX)) ms = u64(INT_MAX);

    // Only POLLOUT is requested; poll reports POLLERR and POLLHUP without being asked.
    struct pollfd pfd = {raw(), POLLOUT, 0};
    const int n = ::poll(&pfd, 1, int(ms));
    if (n == -1) {
      io::Error e = io::Error::last_os_error();
      if (e.is_interrupted()) continue;
      return Err(std::move(e));
    }
    // Not yet a time-out, as the poll may have been shorter than the time left; the check at the
    // top of the loop decides.
    if (n == 0) continue;
    // POLLHUP or POLLERR: the attempt failed, and the socket holds why. (Linux reports a
    // refused connection as POLLERR|POLLHUP.)
    if ((pfd.revents & (POLLHUP | POLLERR)) != 0) {
      io::Result<Option<io::Error>> pending = take_error();
      if (pending.is_err()) return Err(std::move(pending.error()));
      if (pending.value().is_some()) return Err(std::move(*pending.value()));
      return Err(io::Error(io::ErrorKind::Other, "no error set after POLLHUP"));
    }
    // Writable with neither error flag set means that the connection is established.
    return Ok();
  }
}

io::Result<Unit> Socket::bind(const struct sockaddr* addr, socklen_t len) const {
  ZORV_TRY(cvt(::bind(raw(), addr, len)));
  return Ok();
}

io::Result<Unit> Socket::listen(int backlog) const {
  ZORV_TRY(cvt(::listen(raw(), backlog)));
  return Ok();
}

// `len` works both ways: the caller sets it to the size of `storage` beforehand, and the kernel
// replaces it with the address length.
io::Result<Socket> Socket::accept(struct sockaddr* storage, socklen_t* len) const {
  io::Result<int> fd = cvt_r([&] { return ::accept4(raw(), storage, len, SOCK_CLOEXEC); });
  if (fd.is_err()) return Err(std::move(fd.error()));
  return Ok(Socket(fd::FileDesc(fd.value())));
}

// Both sockets refer to the same open socket, so options, non-blocking mode and `shutdown` on one
// take effect on the other.
io::Result<Socket> Socket::duplicate() const {
  io::Result<fd::FileDesc> fd = fd_.duplicate();
  if (fd.is_err()) return Err(std::move(fd.error()));
  return Ok(Socket(std::move(fd.value())));
}

io::Result<usize> Socket::recv_with_flags(Slice<u8> buf, int flags) const {
  return count(::recv(raw(), buf.data(), clamp_len(buf.len()), flags));
}

io::Result<usize> Socket::read_vectored(Slice<io::IoSliceMut> bufs) {
  // The cast relies on `IoSliceMut` having the memory layout of `iovec`.
  return count(::readv(raw(), reinterpret_cast<const struct iovec*>(bufs.data()), int(clamp_iov(bufs.len()))));
}

io::Result<usize> Socket::recv_from(Slice<u8> buf, int flags, struct sockaddr_storage& storage,
                                    socklen_t& len) const {
  std::memset(&storage, 0, sizeof storage);
  // The kernel reads this as the room available before overwriting it with the address length, so
  // it has to be reset for every call.
  len = sizeof storage;
  return count(::recvfrom(raw(), buf.data(), clamp_len(buf.len()), flags, reinterpret_cast<struct sockaddr*>(&storage),
                          &len));
}

io::Result<usize> Socket::send_with_flags(Slice<const u8> buf, int flags) const {
  return count(::send(raw(), buf.data(), clamp_len(buf.len()), flags | MSG_NOSIGNAL));
}

io::Result<usize> Socket::write_vectored(Slice<const io::IoSlice> bufs) {
  struct msghdr msg = {};
  // `msg_iov` is not a const pointer, but sendmsg only reads the array. No address is set, so the
  // data goes to the connected peer.
  msg.msg_iov = reinterpret_cast<struct iovec*>(const_cast<io::IoSlice*>(bufs.data()));
  msg.msg_iovlen = clamp_iov(bufs.len());
  return count(::sendmsg(raw(), &msg, MSG_NOSIGNAL));
}

io::Result<usize> Socket::send_to(Slice<const u8> buf, const struct sockaddr* addr, socklen_t len) const {
  return count(::sendto(raw(), buf.data(), clamp_len(buf.len()), MSG_NOSIGNAL, addr, len));
}

// The kernel updates `msg` in place, including its control length and flags, so a caller that
// reuses it must set those lengths again.
io::Result<usize> Socket::recv_msg(struct msghdr& msg) const { return count(::recvmsg(raw(), &msg, MSG_CMSG_CLOEXEC)); }

io::Result<usize> Socket::send_msg(const struct msghdr& msg) const { return count(::sendmsg(raw(), &msg, MSG_NOSIGNAL)); }

// An all-zero timeval tells the kernel to wait without limit. That is what None sends, and why a
// zero duration is refused.
io::Result<Unit> Socket::set_timeout(Option<Duration> dur, int kind) const {
  struct timeval tv = {0, 0};
  if (dur.is_some()) {
    const Duration d = *dur;
    if (d.is_zero()) return Err(zero_timeout());
    // Capped so that the cast to the signed `time_t` cannot turn a huge duration negative.
    const u64 secs = d.as_secs() > u64(INT64_MAX) ? u64(INT64_MAX) : d.as_secs();
    tv.tv_sec = time_t(secs);
    tv.tv_usec = suseconds_t(d.subsec_micros());
    // 500 ns has 0 whole microseconds and would otherwise clear the time-out instead of setting a
    // short one.
    if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1;
  }
  return setsockopt_raw(SOL_SOCKET, kind, &tv, sizeof tv);
}

io::Result<Option<Duration>> Socket::timeout(int kind) const {
  struct timeval tv;
  ZORV_TRY(getsockopt_raw(SOL_SOCKET, kind, &tv, sizeof tv));
  if (tv.tv_sec == 0 && tv.tv_usec == 0) return Ok(Option<Duration>(None));
  // Microseconds become nanoseconds: 250000 gives 250000000. The largest value, 999999, still fits
  // in a u32 after the multiplication.
  return Ok(Option<Duration>(Some(Duration::new_(u64(tv.tv_sec), u32(tv.tv_usec) * 1000))));
}

io::Result<Unit> Socket::shutdown(int how) const {
  ZORV_TRY(cvt(::shutdown(raw(), how)));
  return Ok();
}

// The outer error means that the query itself failed; the inner one is what the socket had stored.
io::Result<Option<io::Error>> Socket::take_error() const {
  io::Result<int> code = getsockopt_int(SOL_SOCKET, SO_ERROR);
  if (code.is_err()) return Err(std::move(code.error()));
  if (code.value() == 0) return Ok(Option<io::Error>(None));
  return Ok(Option<io::Error>(Some(io::Error::from_raw_os_error(code.value()))));
}

io::Result<Unit> Socket::setsockopt_int(int level, int name, int value) const {
  return setsockopt_raw(level, name, &value, sizeof value);
}

io::Result<int> Socket::getsockopt_int(int level, int name) const {
  int v = 0;
  ZORV_TRY(getsockopt_raw(level, name, &v, sizeof v));
  return Ok(v);
}

io::Result<bool> Socket::getsockopt_bool(int level, int name) const {
  io::Result<int> v = getsockopt_int(level, name);
  if (v.is_err()) return Err(std::move(v.error()));
  return Ok(v.value() != 0);
}

io::Result<u32> Socket::getsockopt_u32(int level, int name) const {
  io::Result<int> v = getsockopt_int(level, name);
  if (v.is_err()) return Err(std::move(v.error()));
  return Ok(u32(v.value()));
}

io::Result<Unit> Socket::setsockopt_raw(int level, int name, const void* value, socklen_t len) const {
  ZORV_TRY(cvt(::setsockopt(raw(), level, name, value, len)));
  return Ok();
}

io::Result<Unit> Socket::getsockopt_raw(int level, int name, void* value, socklen_t len) const {
  socklen_t got = len;
  ZORV_TRY(cvt(::getsockopt(raw(), level, name, value, &got)));
  // A shorter answer would leave part of `value` unwritten, so a mismatch panics. Use this only
  // for options of a fixed size.
  ZORV_ASSERT_EQ(got, len);
  return Ok();
}

// `len` comes back as the length of the actual address, which can be far below the size of
// `storage`, as for an unnamed Unix-domain socket.
io::Result<Unit> Socket::socket_name(struct sockaddr_storage& storage, socklen_t& len) const {
  std::memset(&storage, 0, sizeof storage);
  len = sizeof storage;
  ZORV_TRY(cvt(::getsockname(raw(), reinterpret_cast<struct sockaddr*>(&storage), &len)));
  return Ok();
}

// Fails with ENOTCONN while the socket has no peer.
io::Result<Unit> Socket::peer_name(struct sockaddr_storage& storage, socklen_t& len) const {
  std::memset(&storage, 0, sizeof storage);
  len = sizeof storage;
  ZORV_TRY(cvt(::getpeername(raw(), reinterpret_cast<struct sockaddr*>(&storage), &len)));
  return Ok();
}

// ---- name resolution ---------------------------------------------------------

namespace {
// C libraries before 2.26 read /etc/resolv.conf once per process; re-initialising
// after a failure lets a later lookup see a changed configuration.
void on_resolver_failure() {
  if (Option<GlibcVersion> v = glibc_version()) {
    if (*v < GlibcVersion{2, 26}) (void)::res_init();
  }
}
}  // namespace

io::Result<Unit> cvt_gai(int code) {
  if (code == 0) return Ok();
  on_resolver_failure();
  if (code == EAI_SYSTEM) return Err(io::Error::last_os_error());
  const char* text = ::gai_strerror(code);
  const Str detail = str::from_utf8(Slice<const u8>(reinterpret_cast<const u8*>(text), __builtin_strlen(text))).unwrap();
  return Err(io::Error(io::ErrorKind::Other, zorv::format("failed to lookup address information: {}", detail)));
}

io::Result<AddrInfo> AddrInfo::lookup(Str host) {
  zorv::Result<ffi::CString, ffi::NulError> c_host = ffi::CString::new_(host);
  if (c_host.is_err()) return Err(io::Error::interior_nul());
  // The zeroed family field is AF_UNSPEC, so both IPv4 and IPv6 addresses may be returned. Fixing
  // the socket type keeps an address from being listed once per type.
  struct addrinfo hints = {};
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* res = nullptr;
  // On failure no `AddrInfo` is built, so there is no list to free.
  ZORV_TRY(cvt_gai(::getaddrinfo(c_host.value().as_ptr(), nullptr, &hints, &res)));
  return Ok(AddrInfo(res));
}

AddrInfo& AddrInfo::operator=(AddrInfo&& o) noexcept {
  // Without this test, self-assignment would free the list and then keep pointers into it.
  if (this != &o) {
    if (head_ != nullptr) ::freeaddrinfo(head_);
    head_ = o.head_;
    cur_ = o.cur_;
    // Clearing both pointers leaves the source empty: its destructor frees nothing and its `next`
    // returns null.
    o.head_ = o.cur_ = nullptr;
  }
  return *this;
}

AddrInfo::~AddrInfo() {
  // Frees from `head_`, since `next` moves `cur_` along and may have taken it to null.
  if (head_ != nullptr) ::freeaddrinfo(head_);
}

}  // namespace zorv::sys::unix_::net
