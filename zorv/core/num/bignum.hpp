// `Big32x40`: a fixed-capacity unsigned big integer of 40 32-bit digits (1280 bits),
// kept entirely on the stack. It is the arithmetic under exact float-to-decimal
// conversion and the slow paths of decimal-to-float parsing.
//
// The number is internal machinery: its callers size their inputs so that results
// fit. Any overflow of the 40-digit capacity is a panic ("index out of bounds: the
// len is 40 but the index is {}"), never a silent wrap. In-place operations return
// the number so that calls chain:
//
//     Big32x40 x = Big32x40::from_u64(mant);
//     x.mul_pow2(11).mul_pow5(3).add_small(1);
//
// `FullOps<D>` gives the double-width digit primitives the number is built from, for
// 8-, 16- and 32-bit digits.
#pragma once

#include <compare>
#include <type_traits>
#include <utility>

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/panicking.hpp"
#include "zorv/core/slice/slice.hpp"

namespace zorv::num::bignum {

// Double-width arithmetic on one digit type (u8, u16 or u32), computed in the next
// wider unsigned type. Results that have a high and a low half return them in that
// order.
template <class D>
  requires std::is_same_v<D, u8> || std::is_same_v<D, u16> || std::is_same_v<D, u32>
struct FullOps {
  using Wide = std::conditional_t<std::is_same_v<D, u8>, u16, std::conditional_t<std::is_same_v<D, u16>, u32, u64>>;
  static constexpr unsigned BITS = sizeof(D) * 8;

  // (carry out, low digit) of a + b + carry.
  static constexpr std::pair<bool, D> full_add(D a, D b, bool carry) {
    Wide s = Wide(a) + Wide(b) + Wide(carry);
    return {(s >> BITS) != 0, D(s)};
  }
  // (high, low) of a * b + carry.
  static constexpr std::pair<D, D> full_mul(D a, D b, D carry) {
    Wide p = Wide(a) * Wide(b) + Wide(carry);
    return {D(p >> BITS), D(p)};
  }
  // (high, low) of a * b + c + carry; (2^n - 1)^2 + 2 (2^n - 1) fits two digits.
  static constexpr std::pair<D, D> full_mul_add(D a, D b, D c, D carry) {
    Wide p = Wide(a) * Wide(b) + Wide(c) + Wide(carry);
    return {D(p >> BITS), D(p)};
  }
  // (quotient, remainder) of (borrow * 2^n + a) / d. Panics with "attempt to divide
  // by zero" for d = 0 and with "assertion failed: borrow < d" when the quotient
  // would not fit one digit.
  static constexpr std::pair<D, D> full_div_rem(D a, D d, D borrow,
                                                panic::Location loc = panic::Location::caller()) {
    if (d == 0) [[unlikely]]
      panicking::panic("attempt to divide by zero", loc);
    if (borrow >= d) [[unlikely]]
      panicking::panic("assertion failed: borrow < d", loc);
    Wide n = (Wide(borrow) << BITS) | Wide(a);
    return {D(n / d), D(n % d)};
  }
};

// The largest power of five that fits one digit, with its exponent, for 8-, 16- and
// 32-bit digits; indexed by the base-2 logarithm of the digit size in bytes.
struct SmallPow5 {
  u32 value;
  u32 exp;
};
inline constexpr SmallPow5 SMALL_POW5[3] = {{125, 3}, {15625, 6}, {1220703125, 13}};

// An unsigned integer base[0] + base[1] 2^32 + ... + base[39] 2^1248.
//
// `size` is one more than the index of the highest digit in use; digits at and above
// it are always zero. Operations raise `size` as their results grow and never lower
// it (a value may carry zero digits below `size`), except where a comment says so.
// Copies are explicit (`clone`); moves copy the digits.
class ZORV_API Big32x40 {
 public:
  using Digit = u32;
  static constexpr usize CAPACITY = 40;
  static constexpr usize DIGIT_BITS = 32;

  usize size;
  Digit base[CAPACITY];

  // The value v in one digit; `size` is 1 even for 0.
  static Big32x40 from_small(Digit v);
  // The value v; `size` is the number of digits v needs (0 for 0, 1 below 2^32, else 2).
  static Big32x40 from_u64(u64 v);

  Big32x40(Big32x40&&) = default;
  Big32x40& operator=(Big32x40&&) = default;
  Big32x40(const Big32x40&) = delete;
  Big32x40& operator=(const Big32x40&) = delete;

  // An exact copy (`size` and all digits).
  Big32x40 clone() const;

  // The digits in use, base[0..size), least significant first.
  Slice<const Digit> digits() const { return Slice<const Digit>(base, size); }
  // Bit i (weight 2^i) as 0 or 1; panics for i >= 1280.
  u8 get_bit(usize i) const;
  // True when every digit below `size` is zero.
  bool is_zero() const;
  // The number of bits the value needs; 0 for zero.
  usize bit_length() const;

  // self += other.
  Big32x40& add(const Big32x40& other);
  // self += v.
  Big32x40& add_small(Digit v);
  // self -= other; panics with "assertion failed: noborrow" when other > self.
  // `size` becomes the larger of the two sizes, even if the top digits are now zero.
  Big32x40& sub(const Big32x40& other);
  // self *= v.
  Big32x40& mul_small(Digit v);
  // self *= 2^bits; panics with "assertion failed: digits < 40" when bits >= 1280.
  // The whole digits move up first, so a number whose `size` leaves no room panics
  // even if its high digits are zero. Zero with `size` 0 stays zero.
  Big32x40& mul_pow2(usize bits);
  // self *= 5^e, by steps of 5^13 (the largest power of five of one digit).
  Big32x40& mul_pow5(usize e);
  // self *= the number with the digits `other` (least significant first), by a
  // schoolbook product; the shorter operand drives the outer loop.
  Big32x40& mul_digits(Slice<const Digit> other);
  // self /= other, returning the remainder; panics with "assertion failed: other > 0"
  // for 0. `size` is unchanged.
  Digit div_rem_small(Digit other);
  // q = self / d and r = self % d by binary long division; self is unchanged. Panics
  // with "assertion failed: !d.is_zero()" when d is zero; q and r must be distinct
  // objects, neither of them self or d.
  void div_rem(const Big32x40& d, Big32x40& q, Big32x40& r) const;

  // The top digit in use (digit 0 when `size` is 0) as "0x" and lower-case
  // hexadecimal, then each lower digit as "_" and eight hexadecimal digits:
  // 2^32 + 5 prints "0x1_00000005". The formatter's options do not apply.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Big32x40() = default;
};

// Equal when all 40 digits are equal; `size` does not take part.
bool operator==(const Big32x40& a, const Big32x40& b);
// Compares the digits from max(a.size, b.size) - 1 down to 0.
ZORV_API std::strong_ordering operator<=>(const Big32x40& a, const Big32x40& b);

}  // namespace zorv::num::bignum

namespace zorv::num {
using bignum::Big32x40;
}
