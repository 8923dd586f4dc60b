#include "zorv/std/sys_common/os_str_bytes.hpp"

#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/lossy.hpp"
#include "zorv/std/sys_common/bytestring.hpp"

namespace zorv::sys_common::os_str_bytes {

namespace {

constexpr u64 LO = 0x0101010101010101ull;
constexpr u64 HI = 0x8080808080808080ull;

// Flips bit 5 of every byte of `w` that lies in [first, last] (both ASCII letters'
// bounds). Each byte's low seven bits plus a constant below 0x80 stays inside the
// byte, so no carry crosses into the next one; bytes with the high bit set never
// match.
constexpr u64 flip_case_in_range(u64 w, u8 first, u8 last) {
  u64 low7 = w & ~HI;
  u64 at_least_first = low7 + (0x80 - first) * LO;  // high bit: byte >= first
  u64 above_last = low7 + (0x7F - last) * LO;       // high bit: byte > last
  u64 hit = at_least_first & ~above_last & ~w & HI;
  return w ^ (hit >> 2);  // 0x80 >> 2 == 0x20, the case bit
}

template <u8 First, u8 Last>
void flip_case(u8* p, usize n) {
  // Four words per step; the compiler may widen this further.
  while (n >= 32) {
    u64 w[4];
    std::memcpy(w, p, 32);
    for (u64& x : w) x = flip_case_in_range(x, First, Last);
    std::memcpy(p, w, 32);
    p += 32;
    n -= 32;
  }
  for (; n > 0; ++p, --n)
    if (*p >= First && *p <= Last) *p ^= 0x20;
}

bool all_ascii(const u8* p, usize n) {
  u64 acc = 0;
  while (n >= 32) {
    u64 w[4];
    std::memcpy(w, p, 32);
    acc |= w[0] | w[1] | w[2] | w[3];
    if (acc & HI) return false;
    p += 32;
    n -= 32;
  }
  u8 rest = 0;
  for (; n > 0; ++p, --n) rest |= *p;
  return rest < 0x80;
}

Buf copy_of(Slice s) {
  Buf b = Buf::with_capacity(s.len());
  b.push_slice(s);
  return b;
}

}  // namespace

void make_ascii_lowercase(zorv::Slice<u8> bytes) { flip_case<'A', 'Z'>(bytes.data(), bytes.len()); }
void make_ascii_uppercase(zorv::Slice<u8> bytes) { flip_case<'a', 'z'>(bytes.data(), bytes.len()); }

Option<Str> Slice::to_str() const {
  zorv::Result<Str, str::Utf8Error> r = str::from_utf8(as_bytes());
  if (r.is_err()) return None;
  return Some(r.value());
}

CowStr Slice::to_string_lossy() const { return String::from_utf8_lossy(as_bytes()); }

Buf Slice::to_owned() const { return copy_of(*this); }

bool Slice::is_ascii() const { return all_ascii(ptr_, len_); }

Buf Slice::to_ascii_lowercase() const {
  Buf b = copy_of(*this);
  b.make_ascii_lowercase();
  return b;
}

Buf Slice::to_ascii_uppercase() const {
  Buf b = copy_of(*this);
  b.make_ascii_uppercase();
  return b;
}

fmt::Result Slice::fmt_display(fmt::Formatter& f) const {
  return str::lossy::Utf8Lossy::from_bytes(as_bytes()).fmt_display(f);
}

fmt::Result Slice::fmt_debug(fmt::Formatter& f) const { return bytestring::debug_fmt_bytestring(as_bytes(), f); }

zorv::Result<String, Buf> Buf::into_string() && {
  if (str::validations::run_utf8_validation(inner_.data(), inner_.len()).is_err()) return Err(std::move(*this));
  return Ok(String::from_utf8_unchecked(std::move(inner_)));
}

void Buf::make_ascii_lowercase() { os_str_bytes::make_ascii_lowercase(inner_.as_slice()); }
void Buf::make_ascii_uppercase() { os_str_bytes::make_ascii_uppercase(inner_.as_slice()); }

}  // namespace zorv::sys_common::os_str_bytes
