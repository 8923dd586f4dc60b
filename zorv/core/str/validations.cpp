#include "zorv/core/str/validations.hpp"

#include <cstring>

namespace zorv::str::validations {

namespace {

constexpr u64 NONASCII_MASK = 0x8080808080808080ull;

// ---- exact validation ---------------------------------------------------------
// Validates v[from, n) byte by byte, where `from` is a character boundary with only
// valid UTF-8 before it, and reports the first error exactly: the start of the bad
// sequence and its length (absent when the input ends inside a sequence that was
// valid so far).
zorv::Result<Unit, Utf8Error> validate_exact(const u8* v, usize n, usize i) {
  while (i < n) {
    u8 first = v[i];
    if (first < 0x80) {
      ++i;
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

// ---- the automaton for multi-byte text -----------------------------------------
// A validating automaton with its state kept as a bit offset: each byte's row packs,
// for every state s, the next state (times 6) in bits [6s, 6s + 6). One step is a
// shift by the current state, so the dependency from byte to byte is one shift
// instead of a table load; the shift count's low six bits are all x86-64 reads, so
// masking it costs nothing.
enum DfaState : u8 {
  ACCEPT,     // at a character boundary
  REJECT,     // an error was seen (stays)
  CONT1,      // one continuation byte to come
  CONT2,      // two
  CONT3,      // three
  AFTER_E0,   // second byte of E0: A0-BF
  AFTER_ED,   // second byte of ED: 80-9F
  AFTER_F0,   // second byte of F0: 90-BF
  AFTER_F4,   // second byte of F4: 80-8F
  STATES
};

constexpr u8 dfa_next(u8 state, u8 b) {
  bool cont = b >= 0x80 && b <= 0xBF;
  switch (state) {
    case ACCEPT:
      if (b < 0x80) return ACCEPT;
      if (b >= 0xC2 && b <= 0xDF) return CONT1;
      if (b == 0xE0) return AFTER_E0;
      if (b == 0xED) return AFTER_ED;
      if (b >= 0xE1 && b <= 0xEF) return CONT2;
      if (b == 0xF0) return AFTER_F0;
      if (b >= 0xF1 && b <= 0xF3) return CONT3;
      if (b == 0xF4) return AFTER_F4;
      return REJECT;
    case CONT1: return cont ? ACCEPT : REJECT;
    case CONT2: return cont ? CONT1 : REJECT;
    case CONT3: return cont ? CONT2 : REJECT;
    case AFTER_E0: return b >= 0xA0 && b <= 0xBF ? CONT1 : REJECT;
    case AFTER_ED: return b >= 0x80 && b <= 0x9F ? CONT1 : REJECT;
    case AFTER_F0: return b >= 0x90 && b <= 0xBF ? CONT2 : REJECT;
    case AFTER_F4: return b >= 0x80 && b <= 0x8F ? CONT2 : REJECT;
    default: return REJECT;
  }
}

struct DfaTable {
  u64 row[256];
};
constexpr DfaTable make_dfa() {
  DfaTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    u64 row = 0;
    for (u8 s = 0; s < STATES; ++s) row |= u64(dfa_next(s, u8(b)) * 6) << (s * 6);
    t.row[b] = row;
  }
  return t;
}
constexpr DfaTable DFA = make_dfa();
static_assert(STATES * 6 <= 64);

[[gnu::always_inline]] inline u64 dfa_step(u64 state, u8 b) { return DFA.row[b] >> (state & 63); }

// Whether the 16 bytes at p are all ASCII.
inline bool ascii16(const u8* p) {
  u64 a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & NONASCII_MASK) == 0;
}

// Whether the 64 bytes at p are all ASCII: four 16-byte vectors or'ed, then their
// high bits gathered.
typedef char Chars16 __attribute__((vector_size(16)));
inline bool ascii64(const u8* p) {
  Chars16 a, b, c, d;
  std::memcpy(&a, p, 16);
  std::memcpy(&b, p + 16, 16);
  std::memcpy(&c, p + 32, 16);
  std::memcpy(&d, p + 48, 16);
  return __builtin_ia32_pmovmskb128((a | b) | (c | d)) == 0;
}

constexpr usize DFA_BLOCK = 16;

}  // namespace

zorv::Result<Unit, Utf8Error> run_utf8_validation(const u8* v, usize n) {
  usize i = 0;
  while (i < n) {
    if (v[i] < 0x80) {
      // ASCII. From an 8-byte-aligned position, test aligned words in steps of 64
      // and then 16 bytes; then (or when unaligned, one byte at a time) walk the
      // ASCII bytes.
      if ((reinterpret_cast<uintptr_t>(v + i) & 7) == 0) {
        while (n - i >= 64 && ascii64(v + i)) i += 64;
        while (n - i >= 16 && ascii16(v + i)) i += 16;
        while (i < n && v[i] < 0x80) ++i;
      } else {
        ++i;
      }
      continue;
    }

    // Multi-byte text: run the automaton in blocks of 16 bytes, remembering the
    // last block start that was a character boundary. Go back to the ASCII path
    // once a block ends on a boundary and 16 ASCII bytes follow.
    u64 state = ACCEPT;
    usize boundary = i;
    for (;;) {
      if (n - i < DFA_BLOCK) {
        for (; i < n; ++i) state = dfa_step(state, v[i]);
        break;
      }
      for (usize k = 0; k < DFA_BLOCK; ++k) state = dfa_step(state, v[i + k]);
      i += DFA_BLOCK;
      u64 s = state & 63;
      if (s == REJECT * 6) break;
      if (s == ACCEPT) {
        boundary = i;
        if (n - i >= 16 && ascii16(v + i)) break;
      }
    }
    if ((state & 63) != ACCEPT) {
      // An error, or an unfinished sequence at the end: find it exactly from the
      // last boundary known to follow valid text.
      return validate_exact(v, n, boundary);
    }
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
