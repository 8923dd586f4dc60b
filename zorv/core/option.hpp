// `Option<T>`: a value that may be absent. `Some(v)` makes a present value,
// `None` an absent one. `unwrap` and `expect` panic at the caller's location when
// the value is absent ("called `Option::unwrap()` on a `None` value" / the message).
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "zorv/core/panicking.hpp"

namespace zorv {

// Holds either nothing or one T in place, with a flag saying which. `Some(v)` wraps its argument
// in a SomeTag and `None` is a NoneType constant; the converting constructors turn either into an
// Option<T>, so neither helper has to name T. The checked accessors test the flag and panic when
// it is false. For a non-trivial T, copying, moving, assigning and destroying also consult the
// flag before they touch the storage.
struct NoneType {
  explicit constexpr NoneType(int) {}
};
inline constexpr NoneType None{0};

template <class T>
struct SomeTag {
  T value;
};
// Decays the argument, so an lvalue is copied into the tag, an rvalue is moved, and Some("ab")
// holds a const char* rather than an array.
template <class T>
constexpr SomeTag<std::decay_t<T>> Some(T&& v) {
  return {std::forward<T>(v)};
}

template <class T>
class Option {
 public:
  using value_type = T;

  constexpr Option() : some_(false) {}
  constexpr Option(NoneType) : some_(false) {}
  // U may differ from T: Some(5) is a SomeTag<int>, yet it can initialise an Option<u64>.
  template <class U>
    requires std::is_constructible_v<T, U&&>
  constexpr Option(SomeTag<U>&& s) : some_(true) {
    new (&val_) T(std::move(s.value));
  }
  // For such a T the constrained defaults below win overload resolution over the hand-written
  // members, which keeps Option<i32>, for one, trivially copyable.
  static constexpr bool TRIVIAL = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
  constexpr Option(const Option&) requires TRIVIAL = default;
  constexpr Option(Option&&) requires TRIVIAL = default;
  constexpr Option& operator=(const Option&) requires TRIVIAL = default;
  constexpr Option& operator=(Option&&) requires TRIVIAL = default;
  constexpr ~Option() requires TRIVIAL = default;

  constexpr Option(const Option& o) : some_(o.some_) {
    if (some_) new (&val_) T(o.val_);
  }
  // The source keeps its flag and a moved-from value, which its own destructor still destroys;
  // take() is the way to empty it.
  constexpr Option(Option&& o) noexcept(std::is_nothrow_move_constructible_v<T>) : some_(o.some_) {
    if (some_) new (&val_) T(std::move(o.val_));
  }
  constexpr Option& operator=(const Option& o) {
    // Without this test, self-assignment would destroy the value before copying from it.
    if (this != &o) {
      // The flag is cleared here and set again only after construction, so a throwing T
      // constructor leaves the option empty.
      reset();
      if (o.some_) {
        new (&val_) T(o.val_);
        some_ = true;
      }
    }
    return *this;
  }
  constexpr Option& operator=(Option&& o) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      reset();
      if (o.some_) {
        new (&val_) T(std::move(o.val_));
        some_ = true;
      }
    }
    return *this;
  }
  constexpr ~Option() { reset(); }

  constexpr bool is_some() const { return some_; }
  constexpr bool is_none() const { return !some_; }
  constexpr explicit operator bool() const { return some_; }

  // The value; panics with "called `Option::unwrap()` on a `None` value" if absent.
  constexpr T& unwrap(panic::Location loc = panic::Location::caller()) & {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  constexpr const T& unwrap(panic::Location loc = panic::Location::caller()) const& {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return val_;
  }
  constexpr T unwrap(panic::Location loc = panic::Location::caller()) && {
    if (!some_) panicking::panic("called `Option::unwrap()` on a `None` value", loc);
    return std::move(val_);
  }
  // The value; panics with `msg` if absent.
  constexpr T expect(Str msg, panic::Location loc = panic::Location::caller()) && {
    if (!some_) option::expect_failed(msg, loc);
    return std::move(val_);
  }
  constexpr const T& expect(Str msg, panic::Location loc = panic::Location::caller()) const& {
    if (!some_) option::expect_failed(msg, loc);
    return val_;
  }
  // The fallback is passed by value, so the caller builds it even when it is not used.
  constexpr T unwrap_or(T fallback) && { return some_ ? std::move(val_) : std::move(fallback); }
  constexpr T unwrap_or(T fallback) const& { return some_ ? val_ : std::move(fallback); }

  // Unchecked access; the value must be present.
  constexpr T& operator*() { return val_; }
  constexpr const T& operator*() const { return val_; }
  constexpr T* operator->() { return &val_; }
  constexpr const T* operator->() const { return &val_; }

  // Moves the value out, leaving the option empty.
  constexpr Option take() {
    Option out(std::move(*this));
    // The move left some_ set, so the moved-from value is destroyed and the flag cleared here.
    reset();
    return out;
  }
  template <class F>
  constexpr auto map(F&& f) && -> Option<std::decay_t<std::invoke_result_t<F, T&&>>> {
    if (!some_) return None;
    return Some(f(std::move(val_)));
  }
  template <class F>
  constexpr auto map(F&& f) const& -> Option<std::decay_t<std::invoke_result_t<F, const T&>>> {
    if (!some_) return None;
    return Some(f(val_));
  }

  constexpr void reset() {
    if (some_) {
      val_.~T();
      some_ = false;
    }
  }

  friend constexpr bool operator==(const Option& a, const Option& b) {
    if (a.some_ != b.some_) return false;
    // The flags are equal by now, so val_ is read only when both values are present; two absent
    // options compare equal.
    return !a.some_ || a.val_ == b.val_;
  }
  friend constexpr bool operator==(const Option& a, NoneType) { return !a.some_; }

 private:
  bool some_;
  // The union stops val_ from being constructed or destroyed automatically: it is alive exactly
  // while some_ is true.
  union {
    T val_;
  };
};

}  // namespace zorv
