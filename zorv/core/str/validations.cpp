#include "zorv/core/str/validations.hpp"

#include <cstring>

namespace zorv::str::validations {

namespace {

constexpr u64 NONASCII_MASK = 0x8080808080808080ull;

}  // namespace

zorv::Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize n) {
  usize i = 0;
  while (i < n) {
    u8 first = v[i];
    if (first < 0x80) {
      // ASCII. From an 8-byte-aligned position, test two words per step; then
      // (or when unaligned, one byte at a time) walk the ASCII bytes.
      if ((reinterpret_cast<uintptr_t>(v + i) & 7) == 0) {
        while (n - i >= 16) {
          u64 a, b;
          std::memcpy(&a, v + i, 8);
          std::memcpy(&b, v + i + 8, 8);
          if ((a | b) & NONASCII_MASK) break;
          i += 16;
        }
        while (i < n && v[i] < 0x80) ++i;
      } else {
        ++i;
      }
      continue;
    }

    usize start = i;
    // The byte after `i`, or the incomplete-input error when the input ends first.
#define ZORV_NEXT_BYTE(out)                                  \
  do {                                                       \
    if (++i >= n) return Err(Utf8Error(start, None));        \
    out = v[i];                                              \
  } while (0)
#define ZORV_FAIL(len) return Err(Utf8Error(start, Some(u8(len))))
    u8 b;
    usize width = UTF8_CHAR_WIDTH[first];
    if (width == 0) ZORV_FAIL(1);
    ZORV_NEXT_BYTE(b);
    if (!utf8_valid_second_byte(first, b)) ZORV_FAIL(1);
    if (width >= 3) {
      ZORV_NEXT_BYTE(b);
      if (!utf8_is_cont_byte(b)) ZORV_FAIL(2);
      if (width == 4) {
        ZORV_NEXT_BYTE(b);
        if (!utf8_is_cont_byte(b)) ZORV_FAIL(3);
      }
    }
#undef ZORV_NEXT_BYTE
#undef ZORV_FAIL
    ++i;
  }
  return Ok();
}

Truncated truncate_to_char_boundary(Str s, usize max) {
  if (max >= s.len()) return {false, s};
  const u8* b = s.bytes();
  while (utf8_is_cont_byte(b[max])) --max;  // index 0 is never a continuation byte
  return {true, s.slice_unchecked(0, max)};
}

}  // namespace zorv::str::validations
