#include "zorv/alloc/str.hpp"

#include <cstring>

#include "zorv/core/char/methods.hpp"
#include "zorv/core/str/iter.hpp"

namespace zorv::str {

namespace {

constexpr u64 LO = 0x0101010101010101ull;
constexpr u64 HI = 0x8080808080808080ull;

// The case change of a word of eight ASCII bytes: bit 5 set (lower) or cleared
// (upper) in the bytes that are letters of the other case. Each byte is below
// 0x80, so adding a constant below 0x80 never carries into the next byte.
template <bool Lower>
constexpr u64 ascii_word(u64 w) {
  constexpr u8 first = Lower ? 'A' : 'a', last = Lower ? 'Z' : 'z';
  u64 hit = (w + (0x80 - first) * LO) & ~(w + (0x7F - last) * LO) & HI;
  return w ^ (hit >> 2);
}
// The same for 16 ASCII bytes at once: x + (0x80 - first), read as signed bytes,
// lies below -128 + 26 exactly for the letters to change.
typedef u8 Bytes16 __attribute__((vector_size(16)));
typedef signed char Signed16 __attribute__((vector_size(16)));
typedef char Chars16 __attribute__((vector_size(16)));
template <bool Lower>
inline Bytes16 ascii_vector(Bytes16 x) {
  constexpr u8 first = Lower ? 'A' : 'a';
  Signed16 moved = __builtin_bit_cast(Signed16, Bytes16(x + u8(0x80 - first)));
  Bytes16 hit = __builtin_bit_cast(Bytes16, moved < static_cast<signed char>(-128 + 26));
  return x ^ (hit & 0x20);
}
// Changes the leading 32-byte blocks of in[0, n) that are all ASCII into out;
// returns the bytes done.
template <bool Lower>
usize ascii_blocks_sse2(const u8* in, usize n, u8* out) {
  usize i = 0;
  while (n - i >= 32) {
    Bytes16 a, b;
    std::memcpy(&a, in + i, 16);
    std::memcpy(&b, in + i + 16, 16);
    if (__builtin_ia32_pmovmskb128(__builtin_bit_cast(Chars16, a | b))) break;
    a = ascii_vector<Lower>(a);
    b = ascii_vector<Lower>(b);
    std::memcpy(out + i, &a, 16);
    std::memcpy(out + i + 16, &b, 16);
    i += 32;
  }
  return i;
}

// The same with 32-byte vectors on processors with AVX2.
typedef u8 Bytes32 __attribute__((vector_size(32)));
typedef signed char Signed32 __attribute__((vector_size(32)));
typedef char Chars32 __attribute__((vector_size(32)));
template <bool Lower>
[[gnu::target("avx2")]] usize ascii_blocks_avx2(const u8* in, usize n, u8* out) {
  constexpr u8 first = Lower ? 'A' : 'a';
  usize i = 0;
  while (n - i >= 32) {
    Bytes32 x;
    std::memcpy(&x, in + i, 32);
    if (__builtin_ia32_pmovmskb256(__builtin_bit_cast(Chars32, x))) break;
    Signed32 moved = __builtin_bit_cast(Signed32, Bytes32(x + u8(0x80 - first)));
    Bytes32 hit = __builtin_bit_cast(Bytes32, moved < static_cast<signed char>(-128 + 26));
    x ^= hit & 0x20;
    std::memcpy(out + i, &x, 32);
    i += 32;
  }
  return i;
}

// AVX2 when the processor and the kernel support it, asked once on first use.
template <bool Lower>
usize ascii_blocks(const u8* in, usize n, u8* out) {
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return avx2 ? ascii_blocks_avx2<Lower>(in, n, out) : ascii_blocks_sse2<Lower>(in, n, out);
}

template <bool Lower>
constexpr u8 ascii_byte(u8 b) {
  if (Lower) return b >= 'A' && b <= 'Z' ? u8(b + 0x20) : b;
  return b >= 'a' && b <= 'z' ? u8(b - 0x20) : b;
}

// Appends the UTF-8 of `c`, growing as pushing it would (room for its own bytes
// only), so the capacity follows the growth policy from the input's length.
inline void push_char(Vec<u8>& out, char32_t c) {
  out.reserve(char_::len_utf8(c));
  out.set_len(out.len() + encode_utf8(c, reinterpret_cast<char*>(out.data() + out.len())));
}

// Appends the UTF-8 of the mapped characters, one push each.
inline void append(Vec<u8>& out, const char32_t* cs, usize count) {
  for (usize k = 0; k < count; ++k) push_char(out, cs[k]);
}

// Skipping Case_Ignorable characters, whether the next one exists and is Cased.
template <class Next>
bool cased_after_ignorable(Next next) {
  for (;;) {
    Option<char32_t> c = next();
    if (c.is_none()) return false;
    if (!char_::is_case_ignorable(*c)) return char_::is_cased(*c);
  }
}

// A capital sigma at byte `i` ends a word when a cased letter precedes it (across
// case-ignorable characters such as apostrophes and full stops) and none follows.
bool is_word_final(Str s, usize i) {
  Chars before(s.slice_unchecked(0, i));
  Chars after(s.slice_unchecked(i + 2, s.len() - (i + 2)));  // Σ is two bytes
  return cased_after_ignorable([&] { return before.next_back(); }) &&
         !cased_after_ignorable([&] { return after.next(); });
}

// The characters of two-byte UTF-8 (Latin, Greek, Cyrillic, ...) map through a
// table built from the case mappings on first use, so text in those scripts does
// not search the full mapping table per character. 0 marks a character whose
// mapping has more than one character (it takes the general path).
constexpr char32_t TWO_BYTE_END = 0x800;
struct TwoByteTable {
  char32_t map[TWO_BYTE_END];
};
template <bool Lower>
const TwoByteTable& two_byte_table() {
  static const TwoByteTable table = [] {
    TwoByteTable t{};
    for (char32_t c = 0; c < TWO_BYTE_END; ++c) {
      unicode::conversions::Mapping m = Lower ? char_::lower_mapping(c) : char_::upper_mapping(c);
      t.map[c] = m[1] == 0 ? m[0] : 0;
    }
    return t;
  }();
  return table;
}

// Both directions share the loop: ASCII runs change in blocks straight into the
// output; every other character goes through its mapping (with final sigma when
// lowercasing). The output starts with the input's length as capacity and grows
// only when mappings lengthen the text.
template <bool Lower>
String convert_case(Str s) {
  const u8* in = s.bytes();
  usize n = s.len();
  Vec<u8> out = Vec<u8>::with_capacity(n);
  const TwoByteTable* table = nullptr;  // fetched when first needed
  usize i = 0;
  while (i < n) {
    if (in[i] < 0x80) {
      // An ASCII run maps byte for byte, so the output grows by what is consumed:
      // room for the rest of the input is enough.
      out.reserve(n - i);
      u8* o = out.data() + out.len();
      usize run_start = i;
      if (n - i >= 32) {
        usize done = ascii_blocks<Lower>(in + i, n - i, o);
        i += done;
        o += done;
      }
      while (n - i >= 8) {
        u64 w;
        std::memcpy(&w, in + i, 8);
        if (w & HI) break;
        w = ascii_word<Lower>(w);
        std::memcpy(o, &w, 8);
        o += 8;
        i += 8;
      }
      while (i < n && in[i] < 0x80) *o++ = ascii_byte<Lower>(in[i++]);
      out.set_len(out.len() + (i - run_start));
      continue;
    }

    usize at = i;
    char32_t c = next_code_point(in, &i);
    char32_t single = 0;
    if (Lower && c == U'Σ') single = is_word_final(s, at) ? U'ς' : U'σ';
    else if (c < TWO_BYTE_END) {
      if (!table) table = &two_byte_table<Lower>();
      single = table->map[c];
    }
    if (single) {
      push_char(out, single);
      continue;
    }
    unicode::conversions::Mapping m = Lower ? char_::lower_mapping(c) : char_::upper_mapping(c);
    append(out, m.chars, m[1] == 0 ? 1 : m[2] == 0 ? 2 : 3);
  }
  return String::from_utf8_unchecked(std::move(out));
}

}  // namespace

String to_lowercase(Str s) { return convert_case<true>(s); }

String to_uppercase(Str s) { return convert_case<false>(s); }

}  // namespace zorv::str
