// `lazy::SyncOnceCell<T>`: a cell written at most once, safely shared between
// threads. Readers see either nothing or the one value that was stored; the value
// lives inside the cell and never moves while the cell is shared.
//
//   static constinit zorv::lazy::SyncOnceCell<Config> CONFIG;
//   const Config& c = CONFIG.get_or_init([] { return load_config(); });
//
// `get_or_init` runs its function once even when many threads call it at the same
// time; the others wait and then see the stored value. If the function does not
// return normally, nothing is stored and the next caller tries again. Calling
// `get_or_init` on the same cell from inside its own function is not supported
// (the inner call waits for the outer one and never returns).
//
// Optional references are raw pointers here: `get()` is null while the cell is empty.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/result.hpp"
#include "zorv/std/sync/once.hpp"

namespace zorv::lazy {

template <class T>
class SyncOnceCell {
 public:
  constexpr SyncOnceCell() : empty_() {}
  SyncOnceCell(const SyncOnceCell&) = delete;
  SyncOnceCell& operator=(const SyncOnceCell&) = delete;
  ~SyncOnceCell() {
    if (once_.is_completed()) value_.~T();
  }

  // The value, or null while none has been stored.
  const T* get() const { return once_.is_completed() ? &value_ : nullptr; }
  // Mutable access needs the cell to be held exclusively by the caller.
  T* get_mut() { return once_.is_completed() ? &value_ : nullptr; }

  // Stores `value` if the cell is empty; otherwise gives it back as the error.
  Result<Unit, T> set(T value) {
    bool stored = false;
    initialize([&]() -> T {
      stored = true;
      return std::move(value);
    });
    if (stored) return Ok();
    return Err(std::move(value));
  }

  // The value, storing `f()` first if the cell is empty.
  template <class F>
    requires std::is_convertible_v<std::invoke_result_t<F&>, T>
  const T& get_or_init(F&& f) {
    if (const T* v = get()) [[likely]]
      return *v;
    initialize(f);
    return value_;
  }

  // As `get_or_init`, then runs `g(T&)` on the value where it is stored, still inside
  // the one-time run, before any other thread can see it.
  template <class F, class G>
    requires(std::is_same_v<std::invoke_result_t<F&>, T> || std::is_convertible_v<std::invoke_result_t<F&>, T>) &&
            std::is_invocable_v<G&, T&>
  const T& get_or_init_pin(F&& f, G&& g) {
    if (const T* v = get()) [[likely]]
      return *v;
    once_.call_once_force([&](const sync::OnceState&) {
      new (&value_) T(f());
      struct Undo {  // `g` did not return normally: the cell stays empty
        T* v;
        bool done = false;
        ~Undo() {
          if (!done) v->~T();
        }
      } undo{&value_};
      g(value_);
      undo.done = true;
    });
    return value_;
  }

  // The value, storing the value of `f()` first if the cell is empty and `f`
  // returns one; an error of `f` is returned and leaves the cell empty.
  template <class F, class R = std::invoke_result_t<F&>, class E = std::remove_cvref_t<decltype(std::declval<R&>().error())>>
  Result<const T*, E> get_or_try_init(F&& f) {
    if (const T* v = get()) [[likely]]
      return Ok(v);
    Option<E> error;
    once_.call_once_force([&](const sync::OnceState& state) {
      R r = f();
      if (r.is_ok()) {
        new (&value_) T(std::move(r).unwrap());
      } else {
        error = Some(std::move(r).unwrap_err());
        state.poison();  // ends the run without a value; the next caller tries again
      }
    });
    if (error.is_some()) return Err(std::move(error).unwrap());
    return Ok(static_cast<const T*>(&value_));
  }

  // Moves the value out and leaves the cell empty (the caller holds it exclusively).
  Option<T> take() {
    if (!once_.is_completed()) return None;
    Option<T> out = Some(std::move(value_));
    value_.~T();
    once_.~Once();
    new (&once_) sync::Once();
    return out;
  }
  Option<T> into_inner() && { return take(); }

  // "SyncOnceCell(<value's Debug form>)" or "SyncOnceCell(<uninit>)"
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (const T* v = get()) return f.debug_tuple("SyncOnceCell").field(*v).finish();
    return f.write_str("SyncOnceCell(<uninit>)");
  }

 private:
  template <class F>
  void initialize(F&& f) {
    // Forced: an earlier run whose function failed left nothing behind, so this one
    // simply tries again.
    once_.call_once_force([&](const sync::OnceState&) { new (&value_) T(f()); });
  }

  sync::Once once_;
  // `empty_` is the active member until a value is stored; it lets the empty cell
  // be a constant (a static needs no dynamic initialisation).
  struct Empty {};
  union {
    Empty empty_;
    T value_;
  };
};

}  // namespace zorv::lazy
