// `BoxFnOnce`: an owned type-erased callable that runs at most once (the thread
// entry, the at-exit queue). Two machine words over `alloc::DynBox`.
//
//   zorv::BoxFnOnce f([s = zorv::String::from("x")] { use(s); });
//   std::move(f).call_once();   // runs it, then destroys and frees it
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/alloc/dyn_box.hpp"

namespace zorv {

// The operations table of a boxed run-once callable.
struct FnOnceVTable {
  any::DynMeta meta;
  void (*call_once)(void* object);
};

class BoxFnOnce {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, BoxFnOnce> && std::is_invocable_v<F&>)
  explicit BoxFnOnce(F f) : box_(alloc::DynBox<FnOnceVTable>::make(std::move(f), &VTABLE<F>)) {}

  // Runs the callable, then destroys it and frees its block (also when a panic
  // unwinds out of the call).
  void call_once() && {
    alloc::DynBox<FnOnceVTable> running = std::move(box_);
    running.vtable()->call_once(running.object());
  }

 private:
  template <class F>
  static constexpr FnOnceVTable VTABLE = {any::DynMeta::of<F>(), [](void* o) { (*static_cast<F*>(o))(); }};
  alloc::DynBox<FnOnceVTable> box_;
};

}  // namespace zorv
