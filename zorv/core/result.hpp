// `Result<T, E>`: the value of a fallible operation, either `Ok(value)` or
// `Err(error)`. The library never raises for expected failures; it returns these.
// `unwrap` panics with "called `Result::unwrap()` on an `Err` value: " followed by
// the error's Debug form; `expect(msg)` with msg in its place. `ZORV_TRY(expr)`
// returns the error of `expr` from the enclosing function, or yields its Ok value.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "zorv/core/option.hpp"

namespace zorv {

namespace fmt {
// Defined in zorv/core/fmt/traits.hpp: the type-erased Debug function of `T`.
template <class T>
constexpr DebugFn debug_fn_of();
}  // namespace fmt

template <class T>
struct OkTag {
  T value;
};
template <class E>
struct ErrTag {
  E value;
};
template <class T>
constexpr OkTag<std::decay_t<T>> Ok(T&& v) {
  return {std::forward<T>(v)};
}
constexpr OkTag<Unit> Ok() { return {Unit{}}; }
template <class E>
constexpr ErrTag<std::decay_t<E>> Err(E&& e) {
  return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U>
    requires std::is_constructible_v<T, U&&>
  constexpr Result(OkTag<U>&& v) : ok_(true) {
    new (&val_) T(std::move(v.value));
  }
  template <class U>
    requires std::is_constructible_v<E, U&&>
  constexpr Result(ErrTag<U>&& e) : ok_(false) {
    new (&err_) E(std::move(e.value));
  }
  static constexpr bool TRIVIAL = std::is_trivially_copyable_v<T> && std::is_trivially_copyable_v<E> &&
                                   std::is_trivially_destructible_v<T> && std::is_trivially_destructible_v<E>;
  // Trivially copyable when both sides are, so small results travel in registers.
  constexpr Result(const Result&) requires TRIVIAL = default;
  constexpr Result(Result&&) requires TRIVIAL = default;
  constexpr Result& operator=(const Result&) requires TRIVIAL = default;
  constexpr Result& operator=(Result&&) requires TRIVIAL = default;
  constexpr ~Result() requires TRIVIAL = default;

  constexpr Result(const Result& o) : ok_(o.ok_) {
    if (ok_) new (&val_) T(o.val_);
    else new (&err_) E(o.err_);
  }
  constexpr Result(Result&& o) noexcept : ok_(o.ok_) {
    if (ok_) new (&val_) T(std::move(o.val_));
    else new (&err_) E(std::move(o.err_));
  }
  constexpr Result& operator=(const Result& o) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_) new (&val_) T(o.val_);
      else new (&err_) E(o.err_);
    }
    return *this;
  }
  constexpr Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_) new (&val_) T(std::move(o.val_));
      else new (&err_) E(std::move(o.err_));
    }
    return *this;
  }
  constexpr ~Result() { destroy(); }

  constexpr bool is_ok() const { return ok_; }
  constexpr bool is_err() const { return !ok_; }

  constexpr T unwrap(panic::Location loc = panic::Location::caller()) && {
    if (!ok_) fail("called `Result::unwrap()` on an `Err` value", loc);
    return std::move(val_);
  }
  constexpr const T& unwrap(panic::Location loc = panic::Location::caller()) const& {
    if (!ok_) fail("called `Result::unwrap()` on an `Err` value", loc);
    return val_;
  }
  constexpr T expect(Str msg, panic::Location loc = panic::Location::caller()) && {
    if (!ok_) fail(msg, loc);
    return std::move(val_);
  }
  constexpr const T& expect(Str msg, panic::Location loc = panic::Location::caller()) const& {
    if (!ok_) fail(msg, loc);
    return val_;
  }
  constexpr E unwrap_err(panic::Location loc = panic::Location::caller()) && {
    if (ok_) result::unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", &val_, fmt::debug_fn_of<T>(), loc);
    return std::move(err_);
  }
  constexpr T unwrap_or(T fallback) && { return ok_ ? std::move(val_) : std::move(fallback); }

  // Unchecked access: the value of an `Ok`, the error of an `Err`.
  constexpr T& value() { return val_; }
  constexpr const T& value() const { return val_; }
  constexpr E& error() { return err_; }
  constexpr const E& error() const { return err_; }

  constexpr Option<T> ok() && {
    if (ok_) return Some(std::move(val_));
    return None;
  }
  constexpr Option<E> err() && {
    if (!ok_) return Some(std::move(err_));
    return None;
  }
  template <class F>
  constexpr auto map(F&& f) && -> Result<std::decay_t<std::invoke_result_t<F, T&&>>, E> {
    if (ok_) return Ok(f(std::move(val_)));
    return Err(std::move(err_));
  }
  template <class F>
  constexpr auto map_err(F&& f) && -> Result<T, std::decay_t<std::invoke_result_t<F, E&&>>> {
    if (ok_) return Ok(std::move(val_));
    return Err(f(std::move(err_)));
  }

  friend constexpr bool operator==(const Result& a, const Result& b) {
    if (a.ok_ != b.ok_) return false;
    return a.ok_ ? a.val_ == b.val_ : a.err_ == b.err_;
  }

 private:
  [[noreturn]] void fail(Str msg, const panic::Location& loc) const {
    result::unwrap_failed(msg, &err_, fmt::debug_fn_of<E>(), loc);
  }
  constexpr void destroy() {
    if (ok_) val_.~T();
    else err_.~E();
  }

  bool ok_;
  union {
    T val_;
    E err_;
  };
};

}  // namespace zorv

namespace zorv::internal {
// What ZORV_TRY yields for a named result: a reference to its Ok value, which stays
// in place (a statement expression yields a copy, and Ok values may not be copyable).
template <class T>
struct TryRef {
  T* value;
  constexpr operator T&() const { return *value; }
};
// The Ok value of the result ZORV_TRY evaluated: moved out of a temporary (or a
// result named with std::move); for a named result, a reference to it.
template <class R>
constexpr decltype(auto) try_value(R&& r) {
  if constexpr (std::is_lvalue_reference_v<R>) return TryRef<std::remove_reference_t<decltype(r.value())>>{&r.value()};
  else return std::move(r.value());
}
}  // namespace zorv::internal

// Evaluates `expr` (a Result); on error returns that error from the enclosing
// function (converted to its result type by `Err`), otherwise yields the Ok value:
//
//   usize n = ZORV_TRY(reader.read(buf));     // as an expression
//   ZORV_TRY(writer.write_all(bytes));        // as a statement (the Unit is dropped)
//
// A GNU statement expression (g++ and clang). Use it as a whole statement or
// initializer, or in an expression whose other parts make no temporaries with
// destructors: on an error return from the middle of an expression, g++ 12 and
// clang 16 do not destroy the temporaries that expression already made.
#define ZORV_TRY(expr)                                                                                  \
  __extension__({                                                                                       \
    auto&& zorv_try_result_ = (expr);                                                                   \
    if (zorv_try_result_.is_err()) return ::zorv::Err(std::move(zorv_try_result_.error()));             \
    ::zorv::internal::try_value(static_cast<decltype(zorv_try_result_)&&>(zorv_try_result_));           \
  })
