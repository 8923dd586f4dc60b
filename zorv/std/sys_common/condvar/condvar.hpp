// The condition variable under `sync::Condvar`: a heap-held OS condition variable
// (monotonic clock) and the check that binds it to the one mutex it is used with.
// The first wait binds it; a wait with any other mutex panics with "attempted to use
// a condition variable with two mutexes".
#pragma once

#include <atomic>

#include "zorv/alloc/boxed.hpp"
#include "zorv/std/sys/unix/condvar.hpp"
#include "zorv/std/sys_common/mutex.hpp"

namespace zorv::sys_common::condvar {

namespace check {
namespace internal {
[[noreturn]] ZORV_API void panic_two_mutexes();
}

// 0 until the first wait, then the address of the OS mutex of that wait.
class SameMutexCheck {
 public:
  constexpr SameMutexCheck() = default;
  SameMutexCheck(SameMutexCheck&& o) noexcept : addr_(o.addr_.load(std::memory_order_relaxed)) {}
  void verify(const mutex::MovableMutex& m) {
    usize addr = reinterpret_cast<usize>(m.raw().raw());
    usize expected = 0;
    if (addr_.compare_exchange_strong(expected, addr, std::memory_order_seq_cst)) return;
    if (expected != addr) [[unlikely]]
      internal::panic_two_mutexes();
  }

 private:
  std::atomic<usize> addr_{0};
};
}  // namespace check

class Condvar {
 public:
  Condvar() : inner_(Box<sys::unix_::condvar::Condvar>::make()) { inner_->init(); }
  Condvar(Condvar&&) noexcept = default;
  ~Condvar() {
    if (inner_.get() != nullptr) inner_->destroy();
  }

  void notify_one() const { inner_->notify_one(); }
  void notify_all() const { inner_->notify_all(); }
  // `m` must be held by the caller.
  void wait(const mutex::MovableMutex& m) {
    check_.verify(m);
    inner_->wait(m.raw().raw());
  }
  // True when woken, false on time-out.
  bool wait_timeout(const mutex::MovableMutex& m, time::Duration dur) {
    check_.verify(m);
    return inner_->wait_timeout(m.raw().raw(), dur);
  }

 private:
  Box<sys::unix_::condvar::Condvar> inner_;
  check::SameMutexCheck check_;
};

}  // namespace zorv::sys_common::condvar
