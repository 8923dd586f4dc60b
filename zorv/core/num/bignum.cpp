// Big32x40 arithmetic. Every digit store that can reach past the capacity goes
// through `at`, so an overflow panics at the operation that caused it.
#include "zorv/core/num/bignum.hpp"

#include <bit>

#include "zorv/core/panic/panic.hpp"

namespace zorv::num::bignum {

namespace {

using Digit = Big32x40::Digit;
using Ops = FullOps<Digit>;
constexpr usize N = Big32x40::CAPACITY;
constexpr usize BITS = Big32x40::DIGIT_BITS;

// The index is checked before the reference is formed, so an out-of-range store panics and leaves
// memory past the array untouched.
inline Digit& at(Digit (&base)[N], usize i, panic::Location loc = panic::Location::caller()) {
  if (i >= N) [[unlikely]]
    panicking::panic_bounds_check(i, N, loc);
  return base[i];
}
inline Digit at(const Digit (&base)[N], usize i, panic::Location loc = panic::Location::caller()) {
  if (i >= N) [[unlikely]]
    panicking::panic_bounds_check(i, N, loc);
  return base[i];
}

// The schoolbook product of aa and bb into the zeroed ret; returns the number of
// digits written (which may include high zero digits).
usize mul_inner(Digit (&ret)[N], const Digit* aa, usize alen, const Digit* bb, usize blen) {
  usize retsz = 0;
  for (usize i = 0; i < alen; ++i) {
    Digit a = aa[i];
    // A zero digit adds nothing, so the row is skipped and `retsz` is not raised; if every digit
    // of aa is zero the result is 0.
    if (a == 0) continue;
    usize sz = blen;
    Digit carry = 0;
    for (usize j = 0; j < blen; ++j) {
      Digit& slot = at(ret, i + j);
      auto [c, v] = Ops::full_mul_add(a, bb[j], slot, carry);
      slot = v;
      carry = c;
    }
    if (carry > 0) {
      // A plain store is enough: earlier rows reached at most index i - 1 + blen, so this digit is
      // still zero.
      at(ret, i + sz) = carry;
      sz += 1;
    }
    if (retsz < i + sz) retsz = i + sz;
  }
  return retsz;
}

}  // namespace

Big32x40 Big32x40::from_small(Digit v) {
  Big32x40 x;
  // The default constructor leaves the digits unset, and `add`, `sub` and the comparisons may read
  // past `size`, so all 40 must be cleared.
  for (auto& d : x.base) d = 0;
  x.base[0] = v;
  x.size = 1;
  return x;
}

Big32x40 Big32x40::from_u64(u64 v) {
  Big32x40 x;
  for (auto& d : x.base) d = 0;
  usize sz = 0;
  while (v > 0) {
    // The cast keeps the low 32 bits: 2^32 + 5 stores 5, then 1, and ends with size 2.
    x.base[sz] = Digit(v);
    v >>= BITS;
    sz += 1;
  }
  x.size = sz;
  return x;
}

Big32x40 Big32x40::clone() const {
  Big32x40 x;
  x.size = size;
  for (usize i = 0; i < N; ++i) x.base[i] = base[i];
  return x;
}

// Bit 37, for example, is bit 5 of digit 1.
u8 Big32x40::get_bit(usize i) const { return u8((at(base, i / BITS) >> (i % BITS)) & 1); }

bool Big32x40::is_zero() const {
  for (usize i = 0; i < size; ++i)
    if (base[i] != 0) return false;
  return true;
}

usize Big32x40::bit_length() const {
  usize top = size;
  while (top > 0 && base[top - 1] == 0) --top;
  if (top == 0) return 0;
  // The loop above ensures a nonzero top digit. For 2^32, top is 2 and the digit 1 has 31 leading
  // zeros, giving 32 + 1 = 33.
  return (top - 1) * BITS + (BITS - usize(std::countl_zero(base[top - 1])));
}

Big32x40& Big32x40::add(const Big32x40& other) {
  // Running to the larger size is sound because the shorter number's digits beyond its own size
  // are zero.
  usize n = size > other.size ? size : other.size;
  bool carry = false;
  for (usize i = 0; i < n; ++i) {
    auto [c, v] = Ops::full_add(base[i], other.base[i], carry);
    base[i] = v;
    carry = c;
  }
  if (carry) {
    at(base, n) = 1;
    n += 1;
  }
  size = n;
  return *this;
}

Big32x40& Big32x40::add_small(Digit v) {
  auto [c0, v0] = Ops::full_add(base[0], v, false);
  base[0] = v0;
  bool carry = c0;
  usize i = 1;
  // Ripples the carry upward until a digit absorbs it: 2^32 - 1 plus 1 clears digit 0, sets digit
  // 1 to 1 and leaves i at 2, the new size.
  while (carry) {
    auto [c, w] = Ops::full_add(at(base, i), 0, carry);
    base[i] = w;
    carry = c;
    i += 1;
  }
  if (i > size) size = i;
  return *this;
}

Big32x40& Big32x40::sub(const Big32x40& other) {
  usize n = size > other.size ? size : other.size;
  // Subtracts by adding the complement of each digit plus one; the initial true supplies that one,
  // and a carry out means no borrow. The assertion runs after the loop, so the digits are already
  // overwritten when it panics.
  bool noborrow = true;
  for (usize i = 0; i < n; ++i) {
    auto [c, v] = Ops::full_add(base[i], ~other.base[i], noborrow);
    base[i] = v;
    noborrow = c;
  }
  ZORV_ASSERT(noborrow);
  size = n;
  return *this;
}

Big32x40& Big32x40::mul_small(Digit v) {
  usize sz = size;
  Digit carry = 0;
  for (usize i = 0; i < sz; ++i) {
    auto [c, w] = Ops::full_mul(base[i], v, carry);
    base[i] = w;
    carry = c;
  }
  if (carry > 0) {
    at(base, sz) = carry;
    sz += 1;
  }
  size = sz;
  return *this;
}

Big32x40& Big32x40::mul_pow2(usize bits) {
  // A shift by 40 splits into 1 whole digit and 8 bits. The single digit 0x01000000 moves to index
  // 1, then spills 1 into index 2, so the size becomes 3.
  usize digits = bits / BITS;
  usize rest = bits % BITS;
  ZORV_ASSERT(digits < 40);

  // Whole digits first.
  for (usize i = size; i > 0; --i) at(base, i - 1 + digits) = base[i - 1];
  // Must follow the move, which still reads these low digits.
  for (usize i = 0; i < digits; ++i) base[i] = 0;

  // Then the remaining bits.
  usize sz = size + digits;
  // With rest at 0 the shift by BITS - rest would be a full 32 bits, which is undefined for a
  // 32-bit digit.
  if (rest > 0 && sz > 0) {
    usize last = sz;
    Digit overflow = base[last - 1] >> (BITS - rest);
    if (overflow > 0) {
      at(base, last) = overflow;
      sz += 1;
    }
    // Goes from the top down so that base[i - 1] is still unshifted when its high bits are taken.
    for (usize i = last - 1; i > digits; --i) base[i] = (base[i] << rest) | (base[i - 1] >> (BITS - rest));
    base[digits] <<= rest;
  }
  size = sz;
  return *this;
}

Big32x40& Big32x40::mul_pow5(usize e) {
  constexpr SmallPow5 step = SMALL_POW5[2];  // 32-bit digits: log2(4 bytes) = 2
  static_assert(step.value == 1220703125 && step.exp == 13);
  while (e >= step.exp) {
    mul_small(step.value);
    e -= step.exp;
  }
  // At most 12 factors remain here, and 5^12 = 244140625 fits one digit.
  Digit rest = 1;
  for (usize i = 0; i < e; ++i) rest *= 5;
  mul_small(rest);
  return *this;
}

Big32x40& Big32x40::mul_digits(Slice<const Digit> other) {
  // The product needs its own buffer because `base` is read throughout, and `other` may view these
  // same digits.
  Digit ret[N] = {};
  usize retsz = size < other.len() ? mul_inner(ret, base, size, other.data(), other.len())
                                   : mul_inner(ret, other.data(), other.len(), base, size);
  for (usize i = 0; i < N; ++i) base[i] = ret[i];
  size = retsz;
  return *this;
}

Big32x40::Digit Big32x40::div_rem_small(Digit other) {
  ZORV_ASSERT(other > 0);
  Digit borrow = 0;
  for (usize i = size; i > 0; --i) {
    // Each remainder is below `other`, so the next quotient fits one digit. Dividing 2^32 + 5 by
    // 10 gives 0 remainder 1 at the top, then 429496730 remainder 1.
    auto [q, r] = Ops::full_div_rem(base[i - 1], other, borrow);
    base[i - 1] = q;
    borrow = r;
  }
  return borrow;
}

void Big32x40::div_rem(const Big32x40& d, Big32x40& q, Big32x40& r) const {
  ZORV_ASSERT(!d.is_zero());
  // q and r are rebuilt from zero while self and d are still read.
  ZORV_ASSERT(&q != this && &r != this && &q != &d && &r != &d && &q != &r,
              "div_rem: the quotient and the remainder must be distinct from the operands and each other");
  for (auto& x : q.base) x = 0;
  for (auto& x : r.base) x = 0;
  r.size = d.size;
  q.size = 1;
  bool q_is_zero = true;
  // Brings down one bit at a time, highest first, keeping r below d between steps. For 7 / 3, r
  // goes 1, then 3 reduced to 0, then 1, leaving q = 2.
  for (usize i = bit_length(); i > 0; --i) {
    usize bit = i - 1;
    r.mul_pow2(1);
    r.base[0] |= Digit(get_bit(bit));
    if (r >= d) {
      // One subtraction suffices: r was below d, so doubling it and adding a bit gives at most 2d
      // - 1.
      r.sub(d);
      q.base[bit / BITS] |= Digit(1) << (bit % BITS);
      // Bits are visited from high to low, so the first quotient bit set fixes the size; a zero
      // quotient keeps size 1.
      if (q_is_zero) {
        q.size = bit / BITS + 1;
        q_is_zero = false;
      }
    }
  }
}

bool operator==(const Big32x40& a, const Big32x40& b) {
  // Spans the full capacity, so numbers that differ only in `size` compare equal.
  for (usize i = 0; i < N; ++i)
    if (a.base[i] != b.base[i]) return false;
  return true;
}

std::strong_ordering operator<=>(const Big32x40& a, const Big32x40& b) {
  // Digits at or above either size are zero, so starting at the larger size agrees with `==`.
  usize sz = a.size > b.size ? a.size : b.size;
  for (usize i = sz; i > 0; --i) {
    if (a.base[i - 1] != b.base[i - 1]) return a.base[i - 1] <=> b.base[i - 1];
  }
  return std::strong_ordering::equal;
}

fmt::Result Big32x40::fmt_debug(fmt::Formatter& f) const {
  static constexpr char HEX[] = "0123456789abcdef";
  // "0x" + up to 8 digits, then 39 groups of "_" + 8 digits.
  char out[2 + 8 + (N - 1) * 9];
  usize len = 0;
  usize top = size == 0 ? 0 : size - 1;
  out[len++] = '0';
  out[len++] = 'x';
  Digit v = base[top];
  // Starts at the highest nonzero hex digit: for 0x1ff, 23 leading zeros give 28 - 20 = 8, so
  // three digits print. Zero prints a single 0.
  int shift = v == 0 ? 0 : int(BITS) - 4 - (std::countl_zero(v) / 4) * 4;
  for (; shift >= 0; shift -= 4) out[len++] = HEX[(v >> shift) & 0xf];
  for (usize i = top; i > 0; --i) {
    out[len++] = '_';
    // Lower digits keep their leading zeros, since each stands for exactly 32 bits.
    for (int s = int(BITS) - 4; s >= 0; s -= 4) out[len++] = HEX[(base[i - 1] >> s) & 0xf];
  }
  return f.write_str(Str(out, len));
}

}  // namespace zorv::num::bignum
