#include "zorv/core/str/str.hpp"

#include "zorv/core/slice/zero_byte.hpp"

namespace zorv::str {

namespace {
// Number of bytes in the word that are not of the form 0b10xxxxxx.
inline usize non_continuation_bytes(u64 w) {
  u64 cont = (w & ~(w << 1)) & slice::memchr::internal::HI_U64;  // bit 7 set, bit 6 clear
  return 8 - usize(__builtin_popcountll(cont));
}
}  // namespace

usize count_chars(Str s) {
  const u8* p = s.bytes();
  usize n = s.len(), count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 w;
    std::memcpy(&w, p + i, 8);
    count += non_continuation_bytes(w);
  }
  for (; i < n; ++i) count += (p[i] & 0xC0) != 0x80;
  return count;
}

usize char_prefix_len(Str s, usize n) {
  const u8* p = s.bytes();
  usize seen = 0;
  for (usize i = 0; i < s.len(); ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      if (seen == n) return i;
      ++seen;
    }
  }
  return s.len();
}

}  // namespace zorv::str
