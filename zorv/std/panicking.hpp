// The upper layer of panics: starting a panic (with the hook, the counts and the
// double-panic rules), catching one, and the calling thread's panic state.
//
//   zorv::panicking::begin_panic(42);              // a panic whose payload is 42 (no message)
//   auto r = zorv::panicking::try_([] { return f(); });  // Result<R, BoxAny>
//   if (zorv::thread::panicking()) { ... }         // this thread is running a panic's cleanup
//
// Every panic of the low layer (zorv/core/panicking.hpp) reaches `zorv_begin_unwind`
// here. A panic raises the global and the thread's panic count, runs the hook (a
// custom one from `panic::set_hook`, or `default_hook`) under the hook lock's read
// side, and then unwinds the stack as a native exception (zorv/panic_unwind/gcc.hpp)
// to the nearest catch point: `try_` / `panic::catch_unwind`, the start of a thread,
// or the runtime entry (which exits with 101). With no catch point on the stack the
// process ends with "fatal runtime error: failed to initiate panic, error 5".
//
// A panic that starts while the thread is already panicking (a destructor that
// panics during unwinding) runs the hook, prints "thread panicked while panicking.
// aborting." and ends the process with an illegal-instruction trap; a panic inside
// that hook traps at once after "thread panicked while processing panic. aborting.".
//
// The panic counts behind `thread::panicking()` are declared with the low layer
// (zorv/core/panicking.hpp), so that locks below this module can read them.
#pragma once

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zorv/alloc/boxed_any.hpp"
#include "zorv/core/panic/box_me_up.hpp"
#include "zorv/core/panic/panic_info.hpp"
#include "zorv/core/panicking.hpp"
#include "zorv/panic_unwind/gcc.hpp"

namespace zorv::panicking {

// Counts, runs the hook with `message` (null for a panic without one) and
// `location`, applies the double-panic rules, and unwinds with `payload`.
[[noreturn]] ZORV_API void zorv_panic_with_hook(panic::BoxMeUp& payload, const fmt::Arguments* message,
                                                const panic::Location& location);
// Counts and unwinds with `payload` without running the hook.
[[noreturn]] ZORV_API void zorv_panic_without_hook(BoxAny payload);
// The built-in hook: "thread '{name}' panicked at '{msg}', {location}" on standard
// error (or the thread's output capture), then a backtrace or, once per process
// while ZORV_BACKTRACE is unset or "0", the note line about ZORV_BACKTRACE. The
// message is the payload's text when it is a `Str` or a `String`, else "Box<Any>";
// the name is "<unnamed>" for a thread without one.
ZORV_API void default_hook(const panic::PanicInfo& info);
// A formatted panic from this layer (the same as the low layer's `panic_fmt`).
[[noreturn]] ZORV_API void begin_panic_fmt(const fmt::Arguments& args, const panic::Location& location);

namespace internal {
// A payload asked for after it was taken: process::abort().
[[noreturn]] ZORV_API void abort_taken();

// The payload of `begin_panic`: the value until the panic machinery takes it.
template <class T>
class BeginPanicPayload final : public panic::BoxMeUp {
 public:
  explicit BeginPanicPayload(T value) : inner_(Some(std::move(value))) {}
  panic::RawBoxAny take_box() override {
    if (!inner_) abort_taken();
    T value = std::move(*inner_);
    inner_.reset();
    return BoxAny(std::move(value)).into_raw();
  }
  any::AnyRef get() override {
    if (!inner_) abort_taken();
    return any::AnyRef::of(*inner_);
  }

 private:
  Option<T> inner_;
};
// Runs `zorv_panic_with_hook(payload, no message, location)` inside the marker frame
// that ends a short backtrace.
[[noreturn]] ZORV_API void begin_panic_handler(panic::BoxMeUp& payload, const panic::Location& location);
// The catch side of `try_`: takes the payload out of the exception object and
// lowers the counts.
ZORV_API panic::RawBoxAny try_cleanup(void* exception);

template <class R>
using TryValue = std::conditional_t<std::is_void_v<R>, Unit, R>;
// Values that the x86-64 calling convention returns in RAX (never through a hidden
// pointer, never in other registers): integers, enumerations and pointers of up to
// eight bytes. `try_` takes these straight from the catch routine's result.
template <class R>
inline constexpr bool RETURNED_IN_RAX = [] {
  if constexpr (std::is_integral_v<R> || std::is_enum_v<R> || std::is_pointer_v<R>) return sizeof(R) <= sizeof(u64);
  else return false;
}();
}  // namespace internal

// Panics with `value` as the payload and no message (a string literal becomes a
// `Str`). The hook sees the payload; the default hook prints "Box<Any>" for
// anything but a string.
template <class T>
[[noreturn]] void begin_panic(T value, const panic::Location& location = panic::Location::caller()) {
  using P = std::conditional_t<std::is_convertible_v<T, const char*>, Str, std::remove_cvref_t<T>>;
  internal::BeginPanicPayload<P> payload{P(std::move(value))};
  internal::begin_panic_handler(payload, location);
}

// Runs `f`; its value on a normal return (Unit for void), or the payload of a panic
// that unwound out of it. The thread's panic count is back where it was either
// way. A C++ exception leaving `f` ends the process ("fatal runtime error: Zorv
// cannot catch foreign exceptions"). Costs one call through the library's catch
// point when nothing panics.
template <class F>
auto try_(F&& f) -> Result<internal::TryValue<std::invoke_result_t<F&&>>, BoxAny> {
  using R = std::invoke_result_t<F&&>;
  using V = internal::TryValue<R>;
  static_assert(!std::is_reference_v<R>, "a callable caught with try_ must return a value, not a reference");
  using Fn = std::remove_reference_t<F>;
  struct Data {
    Fn* f;
    bool caught;
    panic::RawBoxAny payload;
    alignas(V) unsigned char value[sizeof(V)];  // unused when the value comes back in RAX
  } data;
  data.f = &f;
  data.caught = false;
  auto do_catch = [](void* p, void* exception) {
    Data* d = static_cast<Data*>(p);
    d->payload = internal::try_cleanup(exception);
    d->caught = true;
  };
  auto call = [](void (*do_call)(void*), void* call_data, void (*catch_fn)(void*, void*), Data* d) {
#if defined(ZORV_BUILDING_LIBRARY)
    return zorv_try_local(do_call, call_data, catch_fn, d);
#else
    return zorv_try(do_call, call_data, catch_fn, d);
#endif
  };

  if constexpr (internal::RETURNED_IN_RAX<R> && std::is_object_v<Fn>) {
    // The value comes back in RAX, which the catch routine hands back as `do_call`
    // left it: `do_call`, given the callable itself, ends in a tail call of it, and
    // nothing is stored on the way. (The cast goes through `void (*)()`, which
    // compilers accept as a stand-in for any function type.)
    R (*do_call)(void*) = [](void* p) -> R { return std::forward<F>(*static_cast<Fn*>(p))(); };
    auto erased = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(do_call));
    const u64 rax = call(erased, const_cast<void*>(static_cast<const void*>(data.f)), do_catch, &data);
    if (!data.caught) [[likely]] {
      R value;
      std::memcpy(&value, &rax, sizeof(R));  // the low bytes, where the calling convention puts the value
      return Ok(value);
    }
  } else {
    auto do_call = [](void* p) {
      Data* d = static_cast<Data*>(p);
      if constexpr (std::is_void_v<R>) {
        std::forward<F>(*d->f)();
        new (d->value) V{};
      } else {
        new (d->value) V(std::forward<F>(*d->f)());
      }
    };
    (void)call(do_call, &data, do_catch, &data);
    if (!data.caught) [[likely]] {
      V* v = std::launder(reinterpret_cast<V*>(data.value));
      Result<V, BoxAny> out = Ok(std::move(*v));
      v->~V();
      return out;
    }
  }
  return Err(BoxAny::from_raw(data.payload));
}

}  // namespace zorv::panicking

extern "C" {
// Hands `payload` to the unwinder (`__zorv_start_panic`); if the raise fails, ends
// the process with "fatal runtime error: failed to initiate panic, error {code}".
[[noreturn]] ZORV_API void zorv_panic(zorv::panic::BoxMeUp* payload);
}
