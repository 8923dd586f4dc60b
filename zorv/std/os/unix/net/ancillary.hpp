// Ancillary data of Unix-domain sockets: passing descriptors (SCM_RIGHTS) and
// credentials (SCM_CREDENTIALS) alongside the bytes of a message.
//
//   alignas(8) u8 space[128];
//   os::unix_::net::SocketAncillary anc(space);
//   const int fds[] = {file.raw()};
//   anc.add_fds(fds);                           // false when it does not fit
//   stream.send_vectored_with_ancillary(bufs, anc);
//
//   os::unix_::net::SocketAncillary in(space);
//   stream.recv_vectored_with_ancillary(bufs, in);
//   for (auto m = in.messages(); auto item = m.next();) {
//     if (item->is_ok() && item->value().is_rights())
//       for (int fd : item->value().rights()) ...   // received close-on-exec, owned by you
//   }
//
// The control buffer belongs to the caller; the messages are laid out as the kernel
// lays them out (16-byte headers, data padded to 8 bytes). Received descriptors are
// close-on-exec and become the caller's to close.
#pragma once

#include <sys/socket.h>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/str/iter_range.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::os::unix_::net {

// Credentials as the kernel passes them (C `ucred`: pid, uid, gid). All zero when
// created.
class ZORV_API SocketCred {
 public:
  SocketCred() : c_{0, 0, 0} {}
  explicit SocketCred(const struct ucred& c) : c_(c) {}
  void set_pid(i32 pid) { c_.pid = pid; }
  i32 get_pid() const { return c_.pid; }
  void set_uid(u32 uid) { c_.uid = uid; }
  u32 get_uid() const { return c_.uid; }
  void set_gid(u32 gid) { c_.gid = gid; }
  u32 get_gid() const { return c_.gid; }
  const struct ucred& as_ucred() const { return c_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    const i32 pid = c_.pid;
    const u32 uid = c_.uid, gid = c_.gid;
    return f.debug_struct("SocketCred").field("pid", pid).field("uid", uid).field("gid", gid).finish();
  }

 private:
  struct ucred c_;
};
static_assert(sizeof(SocketCred) == 12);

// The items of one control message, read unaligned, whole items only.
template <class T>
class AncillaryItems : public zorv::internal::NextRange<AncillaryItems<T>, T> {
 public:
  AncillaryItems(const u8* p, usize n) : p_(p), n_(n) {}
  Option<T> next() {
    if (n_ < sizeof(T)) return None;
    T v;
    std::memcpy(static_cast<void*>(&v), p_, sizeof(T));
    p_ += sizeof(T);
    n_ -= sizeof(T);
    return Some(v);
  }

 private:
  const u8* p_;
  usize n_;
};
using ScmRights = AncillaryItems<int>;
using ScmCredentials = AncillaryItems<SocketCred>;

// One received control message: descriptors or credentials.
class ZORV_API AncillaryData {
 public:
  static AncillaryData rights(const u8* p, usize n) { return AncillaryData(true, p, n); }
  static AncillaryData credentials(const u8* p, usize n) { return AncillaryData(false, p, n); }
  bool is_rights() const { return rights_; }
  bool is_credentials() const { return !rights_; }
  // The descriptors of an ScmRights message (empty for the other kind).
  ScmRights rights() const { return ScmRights(p_, rights_ ? n_ : 0); }
  ScmCredentials credentials() const { return ScmCredentials(p_, rights_ ? 0 : n_); }

 private:
  AncillaryData(bool r, const u8* p, usize n) : rights_(r), p_(p), n_(n) {}
  bool rights_;
  const u8* p_;
  usize n_;
};

// A control message of a level or type this library does not know.
// Debug: Unknown { cmsg_level: 1, cmsg_type: 99 }.
struct ZORV_API AncillaryError {
  i32 cmsg_level;
  i32 cmsg_type;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Unknown").field("cmsg_level", cmsg_level).field("cmsg_type", cmsg_type).finish();
  }
};

// The control messages of a buffer, in order; an unknown message is an error item and
// the walk goes on.
class ZORV_API Messages {
 public:
  Messages(const u8* buf, usize len) : buf_(buf), len_(len) {}
  Option<Result<AncillaryData, AncillaryError>> next();

 private:
  const u8* buf_;
  usize len_;
  usize cur_ = 0;
  bool started_ = false;
  bool done_ = false;
};

// A control buffer owned by the caller, and how much of it holds messages.
class ZORV_API SocketAncillary {
 public:
  explicit SocketAncillary(Slice<u8> buffer) : buffer_(buffer) {}

  usize capacity() const { return buffer_.len(); }
  usize len() const { return length_; }
  bool is_empty() const { return length_ == 0; }
  // Whether the last receive had more control data than fitted (MSG_CTRUNC).
  bool truncated() const { return truncated_; }
  void clear() {
    length_ = 0;
    truncated_ = false;
  }

  // Appends one SCM_RIGHTS message with `fds`; false (and nothing changed) when it
  // does not fit.
  bool add_fds(Slice<const int> fds);
  // Appends one SCM_CREDENTIALS message with `creds`; false when it does not fit.
  bool add_creds(Slice<const SocketCred> creds);
  Messages messages() const { return Messages(buffer_.data(), length_); }

  // For the send and receive calls.
  u8* data() const { return buffer_.data(); }
  void set_received(usize length, bool truncated) {
    length_ = length;
    truncated_ = truncated;
  }
  void reset_truncated() { truncated_ = false; }

  // SocketAncillary { buffer: [...], length: N, truncated: false }.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  bool add(const void* items, usize count, usize item_size, int type);
  Slice<u8> buffer_;
  usize length_ = 0;
  bool truncated_ = false;
};

}  // namespace zorv::os::unix_::net
