// Integers known not to be zero: `NonZero<T>` for every integer type, with the
// names `NonZeroU8` ... `NonZeroU128`, `NonZeroUsize`, `NonZeroI8` ... `NonZeroIsize`.
//
//     auto n = zorv::NonZeroU32::new_(5);   // Some(NonZeroU32(5)); new_(0) is None
//     u32 v = n.unwrap().get();
//     zorv::parse<zorv::NonZeroI64>("-0");  // Err(ParseIntError { kind: Zero })
//
// Display, Debug and the radix forms print the number itself.
#pragma once

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/option.hpp"

namespace zorv::num {

template <fmt::num::Integer T>
class NonZero {
 public:
  using Int = T;

  // Some(v), or None for zero.
  static constexpr Option<NonZero> new_(T v) {
    if (v == 0) return None;
    return Some(NonZero(v));
  }
  // v, which the caller guarantees is not zero.
  static constexpr NonZero new_unchecked(T v) { return NonZero(v); }

  constexpr T get() const { return v_; }

  friend constexpr bool operator==(NonZero a, NonZero b) { return a.v_ == b.v_; }
  friend constexpr auto operator<=>(NonZero a, NonZero b) { return a.v_ <=> b.v_; }

  fmt::Result fmt_display(fmt::Formatter& f) const { return fmt::Display<T>::fmt(v_, f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt::Debug<T>::fmt(v_, f); }

 private:
  constexpr explicit NonZero(T v) : v_(v) {}
  T v_;
};

}  // namespace zorv::num

namespace zorv {
using NonZeroU8 = num::NonZero<u8>;
using NonZeroU16 = num::NonZero<u16>;
using NonZeroU32 = num::NonZero<u32>;
using NonZeroU64 = num::NonZero<u64>;
using NonZeroU128 = num::NonZero<u128>;
using NonZeroUsize = num::NonZero<usize>;
using NonZeroI8 = num::NonZero<i8>;
using NonZeroI16 = num::NonZero<i16>;
using NonZeroI32 = num::NonZero<i32>;
using NonZeroI64 = num::NonZero<i64>;
using NonZeroI128 = num::NonZero<i128>;
using NonZeroIsize = num::NonZero<isize>;
}  // namespace zorv

namespace zorv::fmt {
template <num::Integer T>
struct LowerHex<::zorv::num::NonZero<T>> {
  static Result fmt(::zorv::num::NonZero<T> v, Formatter& f) { return LowerHex<T>::fmt(v.get(), f); }
};
template <num::Integer T>
struct UpperHex<::zorv::num::NonZero<T>> {
  static Result fmt(::zorv::num::NonZero<T> v, Formatter& f) { return UpperHex<T>::fmt(v.get(), f); }
};
template <num::Integer T>
struct Octal<::zorv::num::NonZero<T>> {
  static Result fmt(::zorv::num::NonZero<T> v, Formatter& f) { return Octal<T>::fmt(v.get(), f); }
};
template <num::Integer T>
struct Binary<::zorv::num::NonZero<T>> {
  static Result fmt(::zorv::num::NonZero<T> v, Formatter& f) { return Binary<T>::fmt(v.get(), f); }
};
}  // namespace zorv::fmt
