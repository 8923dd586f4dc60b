// Catching panics and replacing the panic hook.
//
//   auto r = zorv::panic::catch_unwind([] { return parse(text); });   // Result<R, BoxAny>
//   if (r.is_err()) zorv::panic::resume_unwind(std::move(r.error())); // on it goes, unreported
//
//   zorv::panic::set_hook([](const zorv::panic::PanicInfo& info) { log(info); });
//   zorv::panic::Hook old = zorv::panic::take_hook();                // back to the default
//
// The payload of a caught panic is a `BoxAny`: a `Str` for a literal message
// (`ZORV_PANIC("boom")`), a `String` for a formatted one (`ZORV_PANIC("{}", x)`),
// or the value given to `panicking::begin_panic` or `resume_unwind`.
//
// C++ code between a panic and its catch point sees a foreign exception: destructors
// run, typed `catch` clauses do not match, and a `catch (...)` must rethrow (`throw;`)
// or the process ends with "fatal runtime error: Zorv panics must be rethrown". A
// destructor that a panic may leave must be declared `noexcept(false)`, or the C++
// runtime terminates the process.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/alloc/dyn_box.hpp"
#include "zorv/std/panicking.hpp"

namespace zorv::panic {

using zorv::BoxAny;

// The operations table of a boxed hook.
struct HookVTable {
  any::DynMeta meta;
  void (*call)(const void* object, const PanicInfo& info);
};

// A panic hook: a callable taking the `PanicInfo` of a panic, owned on the heap. It
// is called from every panicking thread, possibly by several at once, so it must be
// safe to call concurrently.
class Hook {
  using Inner = alloc::DynBox<HookVTable>;

 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Hook> && std::is_invocable_v<const F&, const PanicInfo&>)
  explicit Hook(F f) : box_(Inner::make(std::move(f), &VTABLE<F>)) {}
  // Takes ownership of the raw parts from `into_raw`.
  static Hook from_raw(Inner::Raw raw) { return Hook(Inner::from_raw(raw.object, raw.vtable)); }

  void operator()(const PanicInfo& info) const { box_.vtable()->call(box_.object(), info); }
  // Gives up ownership: the object and the table.
  Inner::Raw into_raw() && { return std::move(box_).into_raw(); }

 private:
  explicit Hook(Inner box) : box_(std::move(box)) {}
  template <class F>
  static constexpr HookVTable VTABLE = {
      any::DynMeta::of<F>(),
      [](const void* o, const PanicInfo& info) { (*static_cast<const F*>(o))(info); }};
  Inner box_;
};

// Installs `hook` for every thread; the previous custom hook is destroyed after the
// hook lock is released. Waits for hooks that are running on other threads. Panics
// with "cannot modify the panic hook from a panicking thread" when called during a
// panic (from a hook or a destructor run by unwinding).
ZORV_API void set_hook(Hook hook);
template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Hook> && std::is_invocable_v<const F&, const PanicInfo&>)
void set_hook(F f) {
  set_hook(Hook(std::move(f)));
}

// Removes the custom hook (panics report through `panicking::default_hook` again)
// and returns it; with none installed, returns a hook that calls the default one.
// Panics like `set_hook` when called during a panic.
ZORV_API Hook take_hook();

// Runs `f` and returns its value (Unit for void), or the payload of a panic that
// unwound out of it. See `panicking::try_`.
template <class F>
auto catch_unwind(F&& f) {
  return panicking::try_(std::forward<F>(f));
}

// Unwinds with `payload` (typically one `catch_unwind` returned) without running the
// hook: nothing is printed again.
[[noreturn]] inline void resume_unwind(BoxAny payload) { panicking::zorv_panic_without_hook(std::move(payload)); }

}  // namespace zorv::panic
