// Threads: handles, identity, parking, sleeping and spawning.
//
//   auto h = zorv::thread::spawn([] { return 6 * 7; });
//   int v = std::move(h).join().unwrap();                  // 42
//   auto r = std::move(zorv::thread::spawn([] { ZORV_PANIC("no"); })).join();
//   r.is_err();                                            // true: the payload, a Str
//
//   auto b = zorv::thread::Builder().name("worker").stack_size(1 << 20);
//   auto h2 = std::move(b).spawn([] { zorv::thread::park(); }).unwrap();   // io::Result
//   h2.thread().unpark();
//
//   zorv::thread::current().name();                        // Some("main") in main
//   zorv::thread::sleep(zorv::time::Duration::from_millis(5));
//
// A `Thread` is a shared handle (atomically counted) to a thread's name, its
// `ThreadId` and its parker. `park` blocks the calling thread until its handle's
// `unpark` leaves a token (tokens do not add up: many unparks before a park leave
// one); `park_timeout` also gives up after the duration. Threads the library did not
// start get an unnamed handle on their first `current()`.
//
// A spawned thread's OS name is set from the builder's name before the function
// runs. `join` waits for the thread and gives its function's result, or the payload
// of the panic that ended it (the panic has been reported on standard error by
// then). Dropping a `JoinHandle` detaches the thread. A spawned thread does not
// inherit its parent's output capture.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/alloc/boxed_any.hpp"
#include "zorv/alloc/fn_once.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/alloc/sync.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/num/nonzero.hpp"
#include "zorv/core/time.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/panicking.hpp"
#include "zorv/std/sys/unix/thread.hpp"
#include "zorv/std/sys_common/backtrace.hpp"
#include "zorv/std/thread/handle.hpp"

namespace zorv::thread {

// What a joined thread gives: its function's value (Unit for void), or the payload
// of the panic that ended it.
template <class T>
using Result = zorv::Result<std::conditional_t<std::is_void_v<T>, Unit, T>, BoxAny>;

// The calling thread's handle. Panics with "use of std::thread::current() is not
// possible after the thread's local data has been destroyed" from thread-exit
// destructors that run after the thread's record is gone.
ZORV_API Thread current(const panic::Location& loc = panic::Location::caller());

// Blocks until the calling thread's token is available, and consumes it.
ZORV_API void park(const panic::Location& loc = panic::Location::caller());
// As `park`, giving up after `dur`.
ZORV_API void park_timeout(time::Duration dur, const panic::Location& loc = panic::Location::caller());
inline void park_timeout_ms(u32 ms, const panic::Location& loc = panic::Location::caller()) {
  park_timeout(time::Duration::from_millis(ms), loc);
}
// Sleeps at least `dur`; a signal does not cut the sleep short.
inline void sleep(time::Duration dur) { sys::unix_::thread::Thread::sleep(dur); }
inline void sleep_ms(u32 ms) { sleep(time::Duration::from_millis(ms)); }
inline void yield_now() { sys::unix_::thread::Thread::yield_now(); }
// The number of processors online. Errors: the OS error, or NotFound "The number of
// hardware threads is not known for the target platform" when it reports none.
ZORV_API zorv::Result<NonZeroUsize, io::Error> available_concurrency();

template <class T>
class JoinHandle;

// Options for a new thread: a name and a stack size (else `min_stack()`, which
// ZORV_MIN_STACK sets).
class Builder {
 public:
  Builder() = default;
  Builder& name(String name) & {
    name_ = Some(std::move(name));
    return *this;
  }
  Builder&& name(String name) && { return std::move(this->name(std::move(name))); }
  Builder& stack_size(usize bytes) & {
    stack_size_ = Some(bytes);
    return *this;
  }
  Builder&& stack_size(usize bytes) && { return std::move(this->stack_size(bytes)); }

  // Starts `f` on a new thread. The error is the OS's reason for refusing.
  template <class F>
    requires std::is_invocable_v<F&>
  zorv::Result<JoinHandle<std::invoke_result_t<F&>>, io::Error> spawn(F f) &&;

  // Debug: Builder { name: Some("worker"), stack_size: None }.
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Builder").field("name", name_).field("stack_size", stack_size_).finish();
  }

 private:
  Option<String> name_;
  Option<usize> stack_size_;
};

namespace internal {
// What the parent and the child share: the child's result, written by the child
// before it ends and read by the parent after joining.
template <class T>
struct Packet {
  mutable Option<thread::Result<T>> result;
};

// Starts the platform thread; `main` runs there after `enter` has named the thread
// and recorded its handle.
ZORV_API zorv::Result<sys::unix_::thread::Thread, io::Error> spawn_unchecked(Option<usize> stack_size,
                                                                           BoxFnOnce main);
// The first step of every spawned thread: its OS name, its record (handle and stack
// guard). Nothing of the user's runs before this.
ZORV_API void enter(const Thread& thread);
}  // namespace internal

// Owns a spawned thread: `join` waits for it; dropping the handle detaches it.
template <class T>
class JoinHandle {
 public:
  // Waits for the thread to end and gives its function's result, or the payload of
  // the panic that ended it.
  thread::Result<T> join() && {
    std::move(native_).join();
    return std::move(packet_->result).take().expect("thread ended without a result");
  }
  const Thread& thread() const { return thread_; }
  const sys::unix_::thread::Thread& as_inner() const { return native_; }
  pthread_t into_pthread_t() && { return std::move(native_).into_id(); }

 private:
  friend class Builder;
  JoinHandle(sys::unix_::thread::Thread native, Thread thread, Arc<internal::Packet<T>> packet)
      : native_(std::move(native)), thread_(std::move(thread)), packet_(std::move(packet)) {}
  sys::unix_::thread::Thread native_;
  Thread thread_;
  Arc<internal::Packet<T>> packet_;
};

template <class F>
  requires std::is_invocable_v<F&>
zorv::Result<JoinHandle<std::invoke_result_t<F&>>, io::Error> Builder::spawn(F f) && {
  using T = std::invoke_result_t<F&>;
  Thread my_thread(std::move(name_));
  Arc<internal::Packet<T>> my_packet(internal::Packet<T>{});
  BoxFnOnce main([f = std::move(f), their_thread = my_thread.clone(), their_packet = my_packet.clone()]() mutable {
    internal::enter(their_thread);
    their_packet->result = Some(panicking::try_([&f] { return sys_common::backtrace::begin_short_backtrace(f); }));
  });
  auto native = internal::spawn_unchecked(stack_size_, std::move(main));
  if (native.is_err()) return Err(std::move(native).unwrap_err());
  return Ok(JoinHandle<T>(std::move(native).unwrap(), std::move(my_thread), std::move(my_packet)));
}

// Starts `f` on a new unnamed thread with the default stack. Panics with "failed to
// spawn thread: " and the error's Debug form when the OS refuses.
template <class F>
  requires std::is_invocable_v<F&>
JoinHandle<std::invoke_result_t<F&>> spawn(F f, const panic::Location& loc = panic::Location::caller()) {
  return Builder().spawn(std::move(f)).expect("failed to spawn thread", loc);
}

}  // namespace zorv::thread
