// `sync::Once`: runs a piece of initialisation exactly once, however many threads
// ask at the same time. The first caller runs it; callers arriving meanwhile sleep
// until it has finished (and then see everything it wrote); later callers return at
// once after one atomic load.
//
//   static constinit zorv::sync::Once INIT;
//   INIT.call_once([] { ... });
//
// This is the small form the runtime's shutdown needs. It has no poisoning yet: if
// the initialisation does not return normally, the object goes back to "not run"
// and the next caller runs it again. Poisoning and the forced variant come with the
// full implementation. Calling `call_once` on the same object from inside its own
// initialisation deadlocks.
#pragma once

#include <atomic>
#include <type_traits>

#include "zorv/core/fmt/formatter.hpp"

namespace zorv::sync {

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  // Runs `f` unless this object has completed; returns once it has.
  template <class F>
    requires std::is_invocable_v<F&>
  void call_once(F&& f) {
    if (is_completed()) [[likely]]
      return;
    call_inner([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); }, &f);
  }

  bool is_completed() const { return state_.load(std::memory_order_acquire) == COMPLETE; }

  // "Once { .. }"
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  static constexpr u32 INCOMPLETE = 0;
  static constexpr u32 RUNNING = 2;
  static constexpr u32 COMPLETE = 3;
  // Running, and at least one thread sleeps on the word.
  static constexpr u32 RUNNING_WAITED = 4;

  ZORV_API void call_inner(void (*run)(void*), void* data);

  // A 32-bit word so that waiters can sleep on it with futex.
  std::atomic<u32> state_{INCOMPLETE};
};

}  // namespace zorv::sync
