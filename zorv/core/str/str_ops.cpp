// The one-shot substring searches behind `str::find` / `str::rfind`.
//
// A one-byte needle is a byte search (the C library's, which is vectorised). Longer
// needles first go through a 16-byte-wide filter: for 16 candidate positions at once,
// compare the haystack with two bytes of the needle at their offsets (the two rarest
// by a fixed ranking of how common bytes are in text), and confirm only the
// positions where both agree. On text the filter passes few positions and reads each
// byte about twice. On input built to defeat it (where nearly every position passes)
// the confirmations are counted, and once they cost more than a few times the bytes
// scanned the search continues with Two-Way from where the filter stopped, so the
// whole search stays linear in the haystack. The result is the same either way: the
// leftmost (rightmost) occurrence.
#include "zorv/core/str/str_ops.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::str::internal {

namespace {

using pattern::SearchStep;
using pattern::TwoWaySearcher;

// Confirmation work allowed before the filter gives up: a fixed allowance plus this
// many bytes of confirming per byte scanned.
constexpr usize BUDGET_FIXED = 4096;
constexpr usize BUDGET_PER_BYTE = 4;

// How common a byte is in typical text (a rough per-mille figure for English prose
// and source code; UTF-8 lead and continuation bytes count as moderately common).
// The filter tests the needle's two rarest bytes, which lets the fewest positions
// through to be confirmed.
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
  usize b;  // index of the rarest byte of another value (or the last index)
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

Option<usize> two_way_forward(const u8* h, usize hn, const u8* x, usize n, usize from) {
  TwoWaySearcher s = TwoWaySearcher::new_({x, n}, hn);
  s.position = from;
  SearchStep step = s.next({h, hn}, {x, n}, false);
  if (step.is_match()) return Some(step.start);
  return None;
}

// Searches the windows that end at or before `end`.
Option<usize> two_way_backward(const u8* h, usize hn, const u8* x, usize n, usize end) {
  TwoWaySearcher s = TwoWaySearcher::new_({x, n}, end);
  SearchStep step = s.next_back({h, hn}, {x, n}, false);
  if (step.is_match()) return Some(step.start);
  return None;
}

inline bool confirm(const u8* h, usize at, const u8* x, usize n, Probes p) {
  return h[at + p.a] == x[p.a] && h[at + p.b] == x[p.b] && std::memcmp(h + at, x, n) == 0;
}

#if defined(__SSE2__)
// The filter over 16 positions at once: lane j is all ones when position at + j
// agrees with the needle at both probes.
struct Filter {
  const u8* pa;  // haystack + probe a
  const u8* pb;  // haystack + probe b
  __m128i a;     // needle byte at probe a, in every lane
  __m128i b;

  Filter(const u8* h, const u8* x, Probes p)
      : pa(h + p.a), pb(h + p.b), a(_mm_set1_epi8(char(x[p.a]))), b(_mm_set1_epi8(char(x[p.b]))) {}

  __m128i lanes(usize at) const {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + at));
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + at));
    return _mm_and_si128(_mm_cmpeq_epi8(u, a), _mm_cmpeq_epi8(v, b));
  }
  u64 hits16(usize at) const { return u64(unsigned(_mm_movemask_epi8(lanes(at)))); }
  // Bit j for position at + j, j < 64; one test for the common case of no hit.
  u64 hits64(usize at) const {
    __m128i v0 = lanes(at), v1 = lanes(at + 16), v2 = lanes(at + 32), v3 = lanes(at + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) == 0) return 0;
    return u64(unsigned(_mm_movemask_epi8(v0))) | u64(unsigned(_mm_movemask_epi8(v1))) << 16 |
           u64(unsigned(_mm_movemask_epi8(v2))) << 32 | u64(unsigned(_mm_movemask_epi8(v3))) << 48;
  }
};
#endif

// n >= 2, n <= hn. A block of positions [i, i + w) reads the haystack up to
// i + w - 1 + (n - 1), inside it while i + w <= starts.
Option<usize> find_long(const u8* h, usize hn, const u8* x, usize n) {
  const Probes p = choose_probes(x, n);
  const usize starts = hn - n + 1;  // candidate positions are [0, starts)
  usize i = 0;
#if defined(__SSE2__)
  const Filter f(h, x, p);
  usize cost = 0;
  // Confirms the positions of `mask` (bit j: position base + j) in order.
  auto confirm_all = [&](u64 mask, usize base) -> Option<usize> {
    for (; mask != 0; mask &= mask - 1) {
      usize at = base + usize(__builtin_ctzll(mask));
      if (std::memcmp(h + at, x, n) == 0) return Some(at);
      cost += n;
    }
    return None;
  };
  for (; i + 64 <= starts; i += 64) {
    if (u64 mask = f.hits64(i)) {
      if (Option<usize> m = confirm_all(mask, i)) return m;
      if (cost > BUDGET_FIXED + BUDGET_PER_BYTE * i) return two_way_forward(h, hn, x, n, i + 64);
    }
  }
  for (; i + 16 <= starts; i += 16) {
    if (Option<usize> m = confirm_all(f.hits16(i), i)) return m;
  }
#endif
  for (; i < starts; ++i)
    if (confirm(h, i, x, n, p)) return Some(i);
  return None;
}

Option<usize> rfind_long(const u8* h, usize hn, const u8* x, usize n) {
  const Probes p = choose_probes(x, n);
  const usize starts = hn - n + 1;
  usize i = starts;  // candidate positions left: [0, i)
#if defined(__SSE2__)
  const Filter f(h, x, p);
  usize cost = 0;
  // Confirms the positions of `mask` (bit j: position base + j), last first.
  auto confirm_all = [&](u64 mask, usize base) -> Option<usize> {
    while (mask != 0) {
      unsigned bit = 63u - unsigned(__builtin_clzll(mask));
      usize at = base + bit;
      if (std::memcmp(h + at, x, n) == 0) return Some(at);
      cost += n;
      mask &= ~(u64(1) << bit);
    }
    return None;
  };
  for (; i >= 64; i -= 64) {
    if (u64 mask = f.hits64(i - 64)) {
      if (Option<usize> m = confirm_all(mask, i - 64)) return m;
      // The windows left start below i - 64, so they end by i - 65 + n.
      if (cost > BUDGET_FIXED + BUDGET_PER_BYTE * (starts - i))
        return two_way_backward(h, hn, x, n, i - 64 - 1 + n);
    }
  }
  for (; i >= 16; i -= 16) {
    if (Option<usize> m = confirm_all(f.hits16(i - 16), i - 16)) return m;
  }
#endif
  while (i > 0) {
    --i;
    if (confirm(h, i, x, n, p)) return Some(i);
  }
  return None;
}

}  // namespace

Option<usize> find_str(Str haystack, Str needle) {
  const usize n = needle.len(), hn = haystack.len();
  if (n == 0) return Some(usize(0));
  if (n > hn) return None;
  if (n == 1) {
    const void* p = std::memchr(haystack.data(), needle.bytes()[0], hn);
    if (p == nullptr) return None;
    return Some(usize(static_cast<const char*>(p) - haystack.data()));
  }
  return find_long(haystack.bytes(), hn, needle.bytes(), n);
}

Option<usize> rfind_str(Str haystack, Str needle) {
  const usize n = needle.len(), hn = haystack.len();
  if (n == 0) return Some(hn);
  if (n > hn) return None;
  if (n == 1) {
    const void* p = ::memrchr(haystack.data(), needle.bytes()[0], hn);
    if (p == nullptr) return None;
    return Some(usize(static_cast<const char*>(p) - haystack.data()));
  }
  return rfind_long(haystack.bytes(), hn, needle.bytes(), n);
}

Option<usize> find_char(Str haystack, char32_t c) {
  if (!pattern::internal::is_scalar_value(c)) return None;
  char buf[4];
  return find_str(haystack, Str(buf, str::encode_utf8(c, buf)));
}

Option<usize> rfind_char(Str haystack, char32_t c) {
  if (!pattern::internal::is_scalar_value(c)) return None;
  char buf[4];
  return rfind_str(haystack, Str(buf, str::encode_utf8(c, buf)));
}

}  // namespace zorv::str::internal
