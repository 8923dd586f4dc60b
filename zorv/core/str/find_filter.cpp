#include "zorv/core/str/find_filter.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::str::internal {

namespace {

// How common a byte is in typical text (a rough per-mille figure for English prose
// and source code; UTF-8 lead and continuation bytes count as moderately common).
constexpr u8 byte_commonness(u8 b) {
  switch (b) {
    case ' ': return 180;
    case 'e': return 100;
    case 't': return 75;
    case 'a': return 65;
    case 'o': return 62;
    case 'i': case 'n': return 57;
    case 's': return 52;
    case 'h': case 'r': return 50;
    case 'd': return 35;
    case 'l': return 33;
    case 'c': case 'u': return 23;
    case 'm': return 20;
    case 'w': return 19;
    case 'f': return 18;
    case 'g': case 'y': return 16;
    case 'p': case '\n': return 15;
    case 'b': return 12;
    case ',': case '.': return 10;
    case 'v': return 8;
    case 'k': return 6;
    case '0': case '1': case '2': return 6;
    case '\t': case '"': case '\'': case '-': case '_': case '(': case ')': case '=': return 4;
    case 'x': case '/': case ':': return 3;
    case 'j': case 'q': case 'z': case ';': return 1;
    default: break;
  }
  if (b >= '3' && b <= '9') return 4;
  if (b >= 'A' && b <= 'Z') return 3;
  if (b >= 0x80 && b <= 0xBF) return 5;  // continuation bytes
  if (b >= 0xC2 && b <= 0xF4) return 3;  // lead bytes
  if (b > 0x20 && b < 0x7F) return 2;    // other punctuation
  return 0;
}

struct Probes {
  usize a;  // index of the rarest needle byte
  usize b;  // index of the rarest byte of another value (or any other index)
};

Probes choose_probes(const u8* x, usize n) {
  usize a = 0;
  for (usize i = 1; i < n; ++i)
    if (byte_commonness(x[i]) < byte_commonness(x[a])) a = i;
  usize b = n;
  for (usize i = 0; i < n; ++i)
    if (x[i] != x[a] && (b == n || byte_commonness(x[i]) < byte_commonness(x[b]))) b = i;
  if (b == n) b = a == n - 1 ? 0 : n - 1;  // one distinct byte: any two positions
  return {a, b};
}

inline bool confirm(const u8* h, usize at, const u8* x, usize n, Probes p) {
  return h[at + p.a] == x[p.a] && h[at + p.b] == x[p.b] && std::memcmp(h + at, x, n) == 0;
}

#if defined(__SSE2__)
// Lane j is all ones when position at + j agrees with the needle at both probes.
struct Lanes {
  const u8* pa;  // haystack + probe a
  const u8* pb;  // haystack + probe b
  __m128i a;     // the needle's byte at probe a, in every lane
  __m128i b;

  Lanes(const u8* h, const u8* x, Probes p)
      : pa(h + p.a), pb(h + p.b), a(_mm_set1_epi8(char(x[p.a]))), b(_mm_set1_epi8(char(x[p.b]))) {}

  __m128i at(usize i) const {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i));
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
    return _mm_and_si128(_mm_cmpeq_epi8(u, a), _mm_cmpeq_epi8(v, b));
  }
  u64 hits16(usize i) const { return u64(unsigned(_mm_movemask_epi8(at(i)))); }
  // Bit j for position i + j, j < 64; one test for the common case of no hit.
  u64 hits64(usize i) const {
    __m128i v0 = at(i), v1 = at(i + 16), v2 = at(i + 32), v3 = at(i + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) == 0) return 0;
    return u64(unsigned(_mm_movemask_epi8(v0))) | u64(unsigned(_mm_movemask_epi8(v1))) << 16 |
           u64(unsigned(_mm_movemask_epi8(v2))) << 32 | u64(unsigned(_mm_movemask_epi8(v3))) << 48;
  }
};
#endif

constexpr FilterResult found(usize at) { return {FilterResult::Kind::Found, at}; }
constexpr FilterResult absent() { return {FilterResult::Kind::Absent, 0}; }
constexpr FilterResult gave_up(usize at) { return {FilterResult::Kind::GaveUp, at}; }

}  // namespace

// Positions are relative to `s = h + from` inside; a block of positions [i, i + w)
// reads s up to i + w - 1 + (n - 1), inside the region while i + w <= starts.
FilterResult filter_first(const u8* h, usize from, usize end, const u8* x, usize n, isize* credit) {
  if (end - from < n) return absent();
  const u8* s = h + from;
  const usize len = end - from;
  if (n == 1) {
    const void* p = std::memchr(s, x[0], len);
    return p ? found(from + usize(static_cast<const u8*>(p) - s)) : absent();
  }
  const Probes p = choose_probes(x, n);
  const usize starts = len - n + 1;  // candidate positions [0, starts)
  usize i = 0;
#if defined(__SSE2__)
  const Lanes lanes(s, x, p);
  isize spent = 0;
  auto settle = [&](usize scanned) { *credit += FILTER_CREDIT_PER_BYTE * isize(scanned) - spent; };
  for (; i + 64 <= starts; i += 64) {
    u64 mask = lanes.hits64(i);
    if (mask == 0) continue;
    for (; mask != 0; mask &= mask - 1) {
      usize at = i + usize(__builtin_ctzll(mask));
      if (std::memcmp(s + at, x, n) == 0) {
        settle(at);
        return found(from + at);
      }
      spent += isize(n);
    }
    if (spent > *credit + FILTER_CREDIT_PER_BYTE * isize(i + 64)) {
      settle(i + 64);
      return gave_up(from + i + 64);
    }
  }
  for (; i + 16 <= starts; i += 16) {
    for (u64 mask = lanes.hits16(i); mask != 0; mask &= mask - 1) {
      usize at = i + usize(__builtin_ctzll(mask));
      if (std::memcmp(s + at, x, n) == 0) {
        settle(at);
        return found(from + at);
      }
      spent += isize(n);
    }
  }
  settle(i);
#endif
  // Fewer than 16 positions left: at most 15 confirmations.
  for (; i < starts; ++i)
    if (confirm(s, i, x, n, p)) return found(from + i);
  return absent();
}

FilterResult filter_last(const u8* h, usize from, usize end, const u8* x, usize n, isize* credit) {
  if (end - from < n) return absent();
  const u8* s = h + from;
  const usize len = end - from;
  if (n == 1) {
    const void* p = ::memrchr(s, x[0], len);
    return p ? found(from + usize(static_cast<const u8*>(p) - s)) : absent();
  }
  const Probes p = choose_probes(x, n);
  const usize starts = len - n + 1;
  usize i = starts;  // candidate positions left: [0, i)
#if defined(__SSE2__)
  const Lanes lanes(s, x, p);
  isize spent = 0;
  auto settle = [&](usize left) { *credit += FILTER_CREDIT_PER_BYTE * isize(starts - left) - spent; };
  auto confirm_block = [&](u64 mask, usize base, usize* hit) {
    while (mask != 0) {
      unsigned bit = 63u - unsigned(__builtin_clzll(mask));
      if (std::memcmp(s + base + bit, x, n) == 0) {
        *hit = base + bit;
        return true;
      }
      spent += isize(n);
      mask &= ~(u64(1) << bit);
    }
    return false;
  };
  usize hit = 0;
  for (; i >= 64; i -= 64) {
    u64 mask = lanes.hits64(i - 64);
    if (mask == 0) continue;
    if (confirm_block(mask, i - 64, &hit)) {
      settle(hit);
      return found(from + hit);
    }
    if (spent > *credit + FILTER_CREDIT_PER_BYTE * isize(starts - (i - 64))) {
      settle(i - 64);
      // The windows left start below i - 64, so they end by i - 65 + n.
      return gave_up(from + (i - 64) - 1 + n);
    }
  }
  for (; i >= 16; i -= 16) {
    if (confirm_block(lanes.hits16(i - 16), i - 16, &hit)) {
      settle(hit);
      return found(from + hit);
    }
  }
  settle(i);
#endif
  while (i > 0) {
    --i;
    if (confirm(s, i, x, n, p)) return found(from + i);
  }
  return absent();
}

}  // namespace zorv::str::internal
