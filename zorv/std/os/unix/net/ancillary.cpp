#include "zorv/std/os/unix/net/ancillary.hpp"

#include <cstring>

namespace zorv::os::unix_::net {

namespace {

// The header layout of a control message (C `cmsghdr`): length, level, type.
constexpr usize HDR = 16;
static_assert(sizeof(struct cmsghdr) == HDR);
constexpr usize align8(usize n) { return (n + 7) & ~usize(7); }

struct Hdr {
  u64 len;
  i32 level;
  i32 type;
};

Hdr read_hdr(const u8* p) {
  Hdr h;
  std::memcpy(&h, p, HDR);
  return h;
}

// The header after the one at `cur` (or the first when `first`) in `buf[..len]`, by the
// kernel's rules: a header whose length is below 16, or that would end beyond the
// buffer, ends the walk.
Option<usize> next_hdr(const u8* buf, usize len, usize cur, bool first) {
  usize at = 0;
  if (!first) {
    const Hdr h = read_hdr(buf + cur);
    const usize step = align8(usize(h.len));
    if (step < HDR || __builtin_add_overflow(cur, step, &at)) return None;
  }
  usize end;
  if (__builtin_add_overflow(at, HDR, &end) || end > len) return None;
  const Hdr h = read_hdr(buf + at);
  if (h.len < HDR || h.len > len - at) return None;
  return Some(at);
}

}  // namespace

bool SocketAncillary::add(const void* items, usize count, usize item_size, int type) {
  truncated_ = false;
  usize data;
  if (__builtin_mul_overflow(count, item_size, &data) || data > 0xffffffffull) return false;
  const usize space = align8(data) + HDR;
  usize new_len;
  if (__builtin_add_overflow(length_, space, &new_len) || new_len > buffer_.len()) return false;
  std::memset(buffer_.data() + length_, 0, space);
  const usize old_len = length_;
  length_ = new_len;

  // The new message goes where the old ones end: walking the headers of the grown
  // buffer by the kernel's rules arrives exactly there, at the zeroed space.
  const usize at = old_len;
  const Hdr h = {u64(HDR + data), SOL_SOCKET, i32(type)};
  std::memcpy(buffer_.data() + at, &h, HDR);
  if (data != 0) std::memcpy(buffer_.data() + at + HDR, items, data);
  return true;
}

bool SocketAncillary::add_fds(Slice<const int> fds) { return add(fds.data(), fds.len(), sizeof(int), SCM_RIGHTS); }

bool SocketAncillary::add_creds(Slice<const SocketCred> creds) {
  return add(creds.data(), creds.len(), sizeof(SocketCred), SCM_CREDENTIALS);
}

fmt::Result SocketAncillary::fmt_debug(fmt::Formatter& f) const {
  const Slice<const u8> buf(buffer_.data(), buffer_.len());
  const usize len = length_;
  const bool t = truncated_;
  return f.debug_struct("SocketAncillary").field("buffer", buf).field("length", len).field("truncated", t).finish();
}

Option<Result<AncillaryData, AncillaryError>> Messages::next() {
  if (done_) return None;
  Option<usize> h = next_hdr(buf_, len_, cur_, !started_);
  if (h.is_none()) {
    done_ = true;
    return None;
  }
  started_ = true;
  cur_ = *h;
  const Hdr hdr = read_hdr(buf_ + cur_);
  const u8* data = buf_ + cur_ + HDR;
  const usize n = usize(hdr.len) - HDR;
  if (hdr.level == SOL_SOCKET && hdr.type == SCM_RIGHTS)
    return Some(Result<AncillaryData, AncillaryError>(Ok(AncillaryData::rights(data, n))));
  if (hdr.level == SOL_SOCKET && hdr.type == SCM_CREDENTIALS)
    return Some(Result<AncillaryData, AncillaryError>(Ok(AncillaryData::credentials(data, n))));
  return Some(Result<AncillaryData, AncillaryError>(Err(AncillaryError{hdr.level, hdr.type})));
}

}  // namespace zorv::os::unix_::net
