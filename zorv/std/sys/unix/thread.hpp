// The platform thread: a `pthread_t` with creation at a given stack size, naming,
// joining and sleeping.
//
//   auto t = sys::unix_::thread::Thread::new_(stack_bytes, BoxFnOnce(work));
//   if (t.is_ok()) std::move(*t).join();    // or let it go: the destructor detaches
//
// The stack is at least the C library's minimum for a thread (its
// `__pthread_get_minstack` when it has one, else 16384 bytes); a size the C library
// refuses is rounded up to whole pages.
#pragma once

#include <pthread.h>

#include "zorv/alloc/fn_once.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/result.hpp"
#include "zorv/core/time.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::sys::unix_::thread {

// The C library's minimum thread stack when it cannot say.
inline constexpr usize PTHREAD_STACK_MIN_FALLBACK = 16384;

class ZORV_API Thread {
 public:
  // Starts `main` on a new thread with a stack of at least `stack` bytes. When the
  // thread cannot be created, `main` is destroyed without running.
  static Result<Thread, io::Error> new_(usize stack, BoxFnOnce main);

  Thread(Thread&& o) noexcept : id_(o.id_), owned_(o.owned_) { o.owned_ = false; }
  Thread& operator=(Thread&&) = delete;
  // Detaches the thread unless it was joined or released.
  ~Thread();

  // Waits for the thread to end. Panics with "failed to join thread: " and the
  // error when the C library refuses.
  void join() &&;
  pthread_t id() const { return id_; }
  // Gives the identifier up without detaching.
  pthread_t into_id() && {
    owned_ = false;
    return id_;
  }

  // Names the calling thread (the kernel keeps the first 15 bytes).
  static void set_name(ffi::CStr name);
  static void yield_now();
  // Sleeps the whole duration; a signal does not shorten it.
  static void sleep(time::Duration dur);

  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Thread").field("id", u64(id_)).finish();
  }

 private:
  explicit Thread(pthread_t id) : id_(id), owned_(true) {}
  pthread_t id_;
  bool owned_;
};

// The smallest stack the C library accepts for a thread with these attributes.
usize min_stack_size(const pthread_attr_t* attr);

}  // namespace zorv::sys::unix_::thread
