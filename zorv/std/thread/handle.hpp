// A thread's shared handle: its optional name, its unique `ThreadId` and the parker
// that `park` and `unpark` meet at. Every clone refers to the same thread.
//
//   zorv::thread::Thread t = zorv::thread::current();
//   t.id();      // ThreadId(1) on the main thread
//   t.name();    // Some("main")
//   t.unpark();  // wakes t's next (or current) park
//
// The handle sits below the thread module's spawning code because the per-thread
// record (zorv/std/sys_common/thread_info.hpp) and the overflow report carry it.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/sync.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/time.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/sys_common/thread_parker.hpp"

namespace zorv::thread {

// A number naming one thread for the life of the process; never 0, never reused.
// Debug: "ThreadId(7)".
class ThreadId {
 public:
  // The next identifier. Panics with "failed to generate unique thread ID:
  // bitspace exhausted" once all 2^64 - 1 are handed out.
  ZORV_API static ThreadId new_();
  constexpr u64 as_u64() const { return id_; }
  friend constexpr bool operator==(ThreadId, ThreadId) = default;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("ThreadId").field(id_).finish(); }

 private:
  explicit constexpr ThreadId(u64 id) : id_(id) {}
  u64 id_;
};

class Thread {
 public:
  // A new handle with a fresh identifier. Panics with "thread name may not contain
  // interior null bytes: " and the error's Debug form when `name` holds a NUL.
  ZORV_API explicit Thread(Option<String> name);

  ThreadId id() const { return inner_->id; }
  // The name without its NUL (always UTF-8: it was made from a String).
  ZORV_API Option<Str> name() const;
  Option<ffi::CStr> cname() const {
    if (!inner_->name) return None;
    return Some(inner_->name->as_c_str());
  }
  // Leaves a token for this thread's next `park`, waking it if it is parked.
  void unpark() const { inner_->parker.unpark(); }

  Thread clone() const { return Thread(inner_.clone()); }
  static bool ptr_eq(const Thread& a, const Thread& b) { return Arc<Inner>::ptr_eq(a.inner_, b.inner_); }
  // Debug: Thread { id: ThreadId(1), name: Some("main") }.
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.debug_struct("Thread").field("id", inner_->id).field("name", name()).finish();
  }

  // The calling thread's parker: only the owner parks.
  void park() const { inner_->parker.park(); }
  void park_timeout(time::Duration d) const { inner_->parker.park_timeout(d); }

 private:
  struct Inner {
    Option<ffi::CString> name;
    ThreadId id;
    mutable sys_common::thread_parker::Parker parker;
    Inner(Option<ffi::CString> n, ThreadId i) : name(std::move(n)), id(i) {}
    // Only before the handle is shared (moving into its block): a fresh parker.
    Inner(Inner&& o) noexcept : name(std::move(o.name)), id(o.id) {}
  };
  explicit Thread(Arc<Inner> inner) : inner_(std::move(inner)) {}
  Arc<Inner> inner_;
};

}  // namespace zorv::thread
