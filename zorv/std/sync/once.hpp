// `sync::Once`: runs a piece of initialisation exactly once, however many threads
// ask at the same time. The first caller runs it; callers arriving meanwhile wait
// until it has finished (and then see everything it wrote); later callers return at
// once after one atomic load.
//
//   static constinit zorv::sync::Once INIT;
//   INIT.call_once([] { ... });
//
// If the initialisation does not return normally (a panic unwinding out of it, or
// any exception), the object is poisoned: `call_once` then panics with "Once
// instance has previously been poisoned", while `call_once_force` runs its
// initialisation again and tells it, through `OnceState::poisoned()`, that an
// earlier attempt failed. A forced initialisation may also end the run poisoned
// without failing by calling `OnceState::poison()`.
//
// The object is one atomic machine word. Its two low bits are the state; while a
// run is in progress the upper bits hold the address of the most recently queued
// waiter, a node on that waiter's own stack: waiting allocates nothing.
//
// Calling `call_once` / `call_once_force` on the same object from inside its own
// initialisation is not supported: the inner call waits for the outer run to end
// and never returns.
#pragma once

#include <atomic>
#include <type_traits>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/types.hpp"

namespace zorv::sync {

class Once;

// What a `call_once_force` initialisation learns about, and may do to, its run.
class OnceState {
 public:
  // Whether the object was poisoned when this run started.
  bool poisoned() const { return poisoned_; }
  // Ends this run poisoned instead of complete, without failing.
  void poison() const { set_state_on_drop_to_ = POISONED_STATE; }

  // "OnceState { poisoned: false, set_state_on_drop_to: 3 }"
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend class Once;
  static constexpr usize POISONED_STATE = 1;
  static constexpr usize COMPLETE_STATE = 3;
  explicit OnceState(bool poisoned) : poisoned_(poisoned) {}

  mutable usize set_state_on_drop_to_ = COMPLETE_STATE;
  bool poisoned_;
};

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  // Runs `f()` unless this object has completed; returns once it has. Panics with
  // "Once instance has previously been poisoned" when an earlier run failed.
  template <class F>
    requires std::is_invocable_v<F&>
  void call_once(F&& f) {
    if (is_completed()) [[likely]]
      return;
    call_inner(false, [](void* p, const OnceState&) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
  }

  // Runs `f(const OnceState&)` unless this object has completed, also when an
  // earlier run failed (the state says so).
  template <class F>
    requires std::is_invocable_v<F&, const OnceState&>
  void call_once_force(F&& f) {
    if (is_completed()) [[likely]]
      return;
    call_inner(true, [](void* p, const OnceState& s) { (*static_cast<std::remove_reference_t<F>*>(p))(s); },
               &f);
  }

  bool is_completed() const { return state_and_queue_.load(std::memory_order_acquire) == COMPLETE; }

  // "Once { .. }"
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

  static constexpr usize INCOMPLETE = 0;
  static constexpr usize POISONED = OnceState::POISONED_STATE;
  static constexpr usize RUNNING = 2;
  static constexpr usize COMPLETE = OnceState::COMPLETE_STATE;
  static constexpr usize STATE_MASK = 3;

 private:
  // The slow path: `force` runs the initialisation also on a poisoned object;
  // `init(data, state)` is called at most once.
  ZORV_API void call_inner(bool force, void (*init)(void*, const OnceState&), void* data);

  std::atomic<usize> state_and_queue_{INCOMPLETE};
};

}  // namespace zorv::sync
