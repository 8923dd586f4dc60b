// libFuzzer target: integer parsing on arbitrary bytes, for every width and radix.
//
// The first byte picks the radix (2 to 36), the second the integer type; the rest is
// the text. The result must be what a plain reference parser written from the rules
// gives (an optional sign, '-' only for signed types, digits of the radix in either
// case, the first failure in reading order deciding the error), and an accepted
// value must come back from its Display text.
//
// Build and run: see tests/fuzz/README.md.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/from_str.hpp"

namespace {

using zorv::num::IntErrorKind;

struct Expected {
  bool ok;
  IntErrorKind kind;
  __int128 value;  // every supported type's value fits, u128 aside (compared as bits)
  unsigned __int128 bits;
};

int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

template <class T>
Expected reference(const unsigned char* s, size_t n, unsigned radix) {
  if (n == 0) return {false, IntErrorKind::Empty, 0, 0};
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    if (n == 1) return {false, IntErrorKind::InvalidDigit, 0, 0};
    if (s[0] == '+') {
      i = 1;
    } else if (T(-1) < T(0)) {  // signed (std::is_signed_v is false for __int128 in strict mode)
      negative = true;
      i = 1;
    }
  }
  T acc = 0;
  for (; i < n; ++i) {
    const int d = digit_value(s[i]);
    if (d >= int(radix)) return {false, IntErrorKind::InvalidDigit, 0, 0};
    const IntErrorKind overflow = negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
    if (__builtin_mul_overflow(acc, T(radix), &acc)) return {false, overflow, 0, 0};
    const bool over = negative ? __builtin_sub_overflow(acc, T(d), &acc) : __builtin_add_overflow(acc, T(d), &acc);
    if (over) return {false, overflow, 0, 0};
  }
  return {true, IntErrorKind::Empty, __int128(acc), (unsigned __int128)(acc)};
}

[[noreturn]] void fail(const char* what, const unsigned char* s, size_t n, unsigned radix) {
  std::fprintf(stderr, "int_parse_fuzz: %s: \"%.*s\" in radix %u\n", what, int(n), reinterpret_cast<const char*>(s), radix);
  std::abort();
}

template <class T>
void check(const unsigned char* s, size_t n, unsigned radix) {
  const zorv::Str text(reinterpret_cast<const char*>(s), n);
  const auto got = zorv::num::from_str_radix<T>(text, radix);
  const Expected want = reference<T>(s, n, radix);
  if (got.is_ok() != want.ok) fail(want.ok ? "refused" : "accepted", s, n, radix);
  if (!want.ok) {
    if (got.error().kind() != want.kind) fail("wrong error kind", s, n, radix);
    return;
  }
  const T v = got.value();
  if ((unsigned __int128)(v) != want.bits) fail("wrong value", s, n, radix);
  // The decimal Display text reads back as the same value.
  const zorv::String shown = zorv::format("{}", v);
  const auto back = zorv::num::from_str_radix<T>(shown.as_str(), 10);
  if (back.is_err() || back.value() != v) fail("Display does not read back", s, n, radix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned radix = 2 + data[0] % 35;
  const unsigned char* text = data + 2;
  const size_t n = size - 2;
  switch (data[1] % 12) {
    case 0: check<zorv::u8>(text, n, radix); break;
    case 1: check<zorv::i8>(text, n, radix); break;
    case 2: check<zorv::u16>(text, n, radix); break;
    case 3: check<zorv::i16>(text, n, radix); break;
    case 4: check<zorv::u32>(text, n, radix); break;
    case 5: check<zorv::i32>(text, n, radix); break;
    case 6: check<zorv::u64>(text, n, radix); break;
    case 7: check<zorv::i64>(text, n, radix); break;
    case 8: check<zorv::u128>(text, n, radix); break;
    case 9: check<zorv::i128>(text, n, radix); break;
    case 10: check<zorv::usize>(text, n, radix); break;
    default: check<zorv::isize>(text, n, radix); break;
  }
  return 0;
}
