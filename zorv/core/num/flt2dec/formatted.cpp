/*
 * Lays out a sign and its pieces back to back in a byte buffer, each piece checking its own room
 * first.
 */
#include "zorv/core/num/flt2dec/formatted.hpp"

#include <cstring>

namespace zorv::flt2dec {

Option<usize> Part::write(Slice<u8> out) const {
  usize n = len();
  if (out.len() < n) return None;
  switch (kind_) {
    case Kind::Zero:
      if (n != 0) std::memset(out.data(), '0', n);
      break;
    case Kind::Num: {
      u16 v = u16(n_);
      // Fills backwards because v % 10 yields the lowest digit first: 305 stores '5', '0', then
      // '3'.
      for (usize i = n; i > 0; --i) {
        out.get_unchecked(i - 1) = u8('0' + v % 10);
        v /= 10;
      }
      break;
    }
    case Kind::Copy:
      if (n != 0) std::memcpy(out.data(), ptr_, n);
      break;
  }
  return Some(n);
}

Option<usize> Formatted::write(Slice<u8> out) const {
  if (out.len() < sign.len()) return None;
  if (!sign.is_empty()) std::memcpy(out.data(), sign.data(), sign.len());
  usize written = sign.len();
  for (const Part& p : parts) {
    // `written` never exceeds out.len() here, so the remaining length cannot wrap.
    Option<usize> n = p.write(Slice<u8>(out.data() + written, out.len() - written));
    if (n.is_none()) return None;
    written += *n;
  }
  return Some(written);
}

}  // namespace zorv::flt2dec
