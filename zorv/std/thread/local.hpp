// Per-thread values: each thread has its own copy, created on the thread's first
// access and destroyed when the thread exits.
//
// Declare a key at namespace scope with
//
//   ZORV_THREAD_LOCAL(Type, NAME, initializer...);
//
// which defines `NAME`, a `zorv::thread::LocalKey<Type>` (an inline constant, so the
// same key in every file that sees the declaration). The initializer is any
// expression convertible to Type, evaluated on each thread's first access:
//
//   ZORV_THREAD_LOCAL(zorv::usize, DEPTH, 0);
//   ZORV_THREAD_LOCAL(zorv::Vec<int>, SCRATCH, zorv::Vec<int>());
//
//   DEPTH.with([](zorv::usize& d) { ++d; });
//   auto r = SCRATCH.try_with([](zorv::Vec<int>& v) { return v.len(); });  // Result<usize, AccessError>
//
// Access costs the thread-local address computation and one test. A type with a
// destructor registers it on the thread's first access (through the C library, or the
// fallback list where the C library cannot); from the moment the destructor starts
// the key refuses access on that thread: `with` panics with "cannot access a Thread
// Local Storage value during or after destruction: AccessError", `try_with` returns
// `AccessError`. A type without a destructor registers nothing and stays accessible
// for the thread's whole life.
//
// An initializer that reaches its own key initializes it again from inside: the
// inner value is stored first and then replaced (and dropped) by the outer one. A
// panic in the initializer leaves the key uninitialized; the next access tries again.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/result.hpp"
#include "zorv/std/sys_common/thread_local_dtor.hpp"

namespace zorv::thread {

// The error of `LocalKey::try_with` on a key being or already destroyed.
// Display: "already destroyed"; Debug: "AccessError".
struct AccessError {
  friend constexpr bool operator==(AccessError, AccessError) { return true; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad("already destroyed"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("AccessError"); }
};

namespace local {

namespace internal {
// The panic of `LocalKey::with` on a destroyed key.
[[noreturn]] ZORV_API void panic_access_error();
}  // namespace internal

namespace lazy {
// An optional T stored in place: a tag word (0 none, 1 some) and room for the value.
// All zero (none) at the start of every thread; trivially destructible, since the
// value's destruction is driven explicitly.
template <class T>
class LazyKeyInner {
 public:
  constexpr LazyKeyInner() = default;

  T* get() { return tag_ == 1 ? ptr() : nullptr; }
  bool is_some() const { return tag_ == 1; }
  // The stored value's address (a value must be stored).
  T* get_unchecked() {
    T* p = ptr();
    // The address of thread-local storage is never null; saying so lets the caller's
    // null test fold away on the fast path.
    if (p == nullptr) __builtin_unreachable();
    return p;
  }
  // Runs `init` first, then stores its value, then drops what was there before
  // (some only after a re-entrant initialization); returns the stored value.
  T& initialize(T (*init)()) {
    T value = init();
    if (tag_ == 1) {
      [[maybe_unused]] T old(std::move(*ptr()));
      ptr()->~T();
      new (storage_) T(std::move(value));
      return *ptr();  // `old` is dropped here, after the new value is in place
    }
    new (storage_) T(std::move(value));
    tag_ = 1;
    return *ptr();
  }
  // Empties the slot, then drops the value it held (if any): the value's destructor
  // already sees the slot empty.
  void take_and_drop() {
    if (tag_ != 1) return;
    T value(std::move(*ptr()));
    ptr()->~T();
    tag_ = 0;
  }

 private:
  T* ptr() { return std::launder(reinterpret_cast<T*>(storage_)); }
  usize tag_ = 0;
  alignas(T) unsigned char storage_[sizeof(T)] = {};
};
}  // namespace lazy

// Whether a key's destructor is registered, has started, or neither yet.
enum class DtorState : u8 { Unregistered = 0, Registered = 1, RunningOrHasRun = 2 };

namespace fast {
// The per-thread record of a key, placed in the thread's static thread-local data
// (so all zero in a new thread). Touched only by its own thread.
template <class T>
class Key {
 public:
  constexpr Key() = default;

  // This thread's value, initialized with `init` on first access; null while or after
  // the value is destroyed.
  [[gnu::always_inline]] T* get(T (*init)()) {
    if (inner_.is_some()) [[likely]]
      return inner_.get_unchecked();
    return try_initialize(init);
  }

  [[gnu::noinline]] T* try_initialize(T (*init)()) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      if (!try_register_dtor()) return nullptr;
    }
    return &inner_.initialize(init);
  }

  // Whether the key may be initialized: registers the destructor on the first call.
  bool try_register_dtor() {
    switch (dtor_state_) {
      case DtorState::Unregistered:
        sys_common::thread_local_dtor::register_dtor(this, &destroy_value);
        dtor_state_ = DtorState::Registered;
        return true;
      case DtorState::Registered: return true;
      case DtorState::RunningOrHasRun: return false;
    }
    return false;
  }

  // The thread-exit destructor: empties the slot, marks the key destroyed, then drops
  // the value (whose destructor therefore sees the key as destroyed).
  static void destroy_value(void* record) {
    Key* k = static_cast<Key*>(record);
    k->dtor_state_ = DtorState::RunningOrHasRun;
    k->inner_.take_and_drop();
  }

  DtorState dtor_state() const { return dtor_state_; }

 private:
  lazy::LazyKeyInner<T> inner_;
  DtorState dtor_state_ = DtorState::Unregistered;
};
}  // namespace fast

}  // namespace local

// A handle to a per-thread value: holds only the accessor, which yields this thread's
// value or null while or after it is destroyed. Declared with ZORV_THREAD_LOCAL.
template <class T>
class LocalKey {
 public:
  using Accessor = T* (*)();
  constexpr explicit LocalKey(Accessor inner) : inner_(inner) {}

  // Runs `f` with this thread's value and returns its result. Panics with "cannot
  // access a Thread Local Storage value during or after destruction: AccessError"
  // when the value is being or has been destroyed (`f` is destroyed first).
  template <class F>
  [[gnu::always_inline]] decltype(auto) with(F&& f) const {
    T* p = inner_();
    if (p == nullptr) [[unlikely]] {
      if constexpr (!std::is_lvalue_reference_v<F> && std::is_move_constructible_v<std::remove_cvref_t<F>>) {
        [[maybe_unused]] std::remove_cvref_t<F> dropped(std::move(f));
      }
      local::internal::panic_access_error();
    }
    return std::forward<F>(f)(*p);
  }

  // Runs `f` with this thread's value; `AccessError` instead (without calling `f`)
  // when the value is being or has been destroyed.
  template <class F>
  auto try_with(F&& f) const {
    using R = std::invoke_result_t<F&&, T&>;
    using V = std::conditional_t<std::is_void_v<R>, Unit, std::remove_cvref_t<R>>;
    T* p = inner_();
    if (p == nullptr) return zorv::Result<V, AccessError>(Err(AccessError{}));
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(f)(*p);
      return zorv::Result<V, AccessError>(Ok());
    } else {
      return zorv::Result<V, AccessError>(Ok(std::forward<F>(f)(*p)));
    }
  }

 private:
  Accessor inner_;
};

}  // namespace zorv::thread

// Declares NAME, a `zorv::thread::LocalKey<TYPE>` whose value is initialized from the
// expression that follows on each thread's first access. Namespace scope only.
#define ZORV_THREAD_LOCAL(TYPE, NAME, ...)                                          \
  struct zorv_thread_local_##NAME {                                                 \
    static TYPE __init() { return __VA_ARGS__; }                                    \
    static inline constinit thread_local ::zorv::thread::local::fast::Key<TYPE> __KEY{}; \
    static TYPE* __getit() { return __KEY.get(&__init); }                           \
  };                                                                                \
  inline constexpr ::zorv::thread::LocalKey<TYPE> NAME { &zorv_thread_local_##NAME::__getit }
