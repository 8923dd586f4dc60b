// Optional C-library functions, looked up by name at run time and cached: for
// functions that only newer C libraries have.
//
//   constinit sys::unix_::weak::Weak ADDCHDIR("posix_spawn_file_actions_addchdir_np");
//   using Fn = int (*)(posix_spawn_file_actions_t*, const char*);
//   if (Option<Fn> f = ADDCHDIR.get_as<Fn>()) (*f)(&actions, dir);
//
// The first `get` asks `dlsym(RTLD_DEFAULT, name)` and remembers the answer (found
// or not) in one atomic word; later calls are one acquire load. Two threads asking
// at once may both look the name up; they store the same answer. A name that does
// not end in its only NUL byte is never looked up and reads as absent.
#pragma once

#include <atomic>

#include "zorv/core/option.hpp"

namespace zorv::sys::unix_::weak {

class Weak {
 public:
  // `name` is the symbol's name; the literal's terminating NUL is part of it.
  template <usize N>
  constexpr explicit Weak(const char (&name)[N]) : name_(name), name_len_(N) {}
  Weak(const Weak&) = delete;
  Weak& operator=(const Weak&) = delete;

  // The function's address, or none when the C library lacks it.
  Option<void*> get() const {
    const usize a = addr_.load(std::memory_order_acquire);
    if (a == 0) return None;
    if (a == 1) [[unlikely]] {
      void* p = initialize();
      if (p == nullptr) return None;
      return Some(p);
    }
    return Some(reinterpret_cast<void*>(a));
  }
  // The address as a function pointer type `F`.
  template <class F>
  Option<F> get_as() const {
    Option<void*> p = get();
    if (p.is_none()) return None;
    return Some(reinterpret_cast<F>(*p));
  }

 private:
  // Looks the name up and publishes the answer (0 when absent).
  void* initialize() const;

  const char* name_;
  usize name_len_;  // with the NUL
  // 1: not looked up yet; 0: looked up and absent; otherwise the address.
  mutable std::atomic<usize> addr_{1};
};

}  // namespace zorv::sys::unix_::weak
