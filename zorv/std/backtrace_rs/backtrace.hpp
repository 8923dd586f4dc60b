// Walking the calling thread's stack with the platform unwinder.
//
//   backtrace_rs::trace_unsynchronized([&](const backtrace_rs::Frame& frame) {
//     ips.push(frame.ip());
//     return true;                      // false stops the walk
//   });
//
// The walk starts at the innermost frame (the caller of the walk) and goes outward.
// "Unsynchronized": the caller holds the backtrace lock
// (zorv/std/sys_common/backtrace.hpp) when it also resolves symbols.
#pragma once

#include <type_traits>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/formatter.hpp"

struct _Unwind_Context;

namespace zorv::backtrace_rs {

// One frame of a walk: Raw (the unwinder's context, valid only inside the walk's
// callback) or Cloned (the instruction pointer, stack pointer and start address of
// the enclosing function as numbers, valid at any time).
class ZORV_API Frame {
 public:
  // A frame of the running walk.
  static Frame raw(_Unwind_Context* context) { return Frame(context, 0, 0, 0); }
  // A frame that outlives the walk. The enclosing function is looked up when first
  // asked for (`symbol_address`), which keeps captures as cheap as the walk itself.
  static Frame cloned(usize ip, usize sp) { return Frame(nullptr, ip, sp, SYMBOL_UNKNOWN); }
  static Frame cloned(usize ip, usize sp, usize symbol_address) { return Frame(nullptr, ip, sp, symbol_address); }

  // The instruction pointer: for every frame but the innermost, the return address
  // (the instruction after the call).
  usize ip() const;
  // The canonical frame address (the stack pointer at the call).
  usize sp() const;
  // The start of the function containing `ip`, 0 when the unwinder knows none.
  usize symbol_address() const;
  // A Cloned copy with all three values.
  Frame clone() const;

  // "Frame { ip: 0x..., symbol_address: 0x... }"
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  static constexpr usize SYMBOL_UNKNOWN = ~usize(0);
  Frame(_Unwind_Context* context, usize ip, usize sp, usize sym) : context_(context), ip_(ip), sp_(sp), sym_(sym) {}

  _Unwind_Context* context_;
  usize ip_;
  usize sp_;
  mutable usize sym_;
};

// A type-erased walk callback: `callback(data, frame)` returns true to go on.
struct WalkCallback {
  bool (*callback)(void* data, const Frame& frame);
  void* data;
};
// The walk with a type-erased callback. It hands over to the unwinder with a tail
// call, so its own frame is not part of the walk (its caller is the first frame).
ZORV_API void trace_unsynchronized_erased(const WalkCallback* callback);

// Walks the calling thread's stack from the innermost frame outward, calling
// `callback(frame)` (returning bool: true to continue) for each frame. A panic out of
// the callback is a second panic: "cannot panic during the backtrace function".
template <class F>
[[gnu::always_inline]] inline void trace_unsynchronized(F&& callback) {
  using Fn = std::remove_reference_t<F>;
  const WalkCallback erased{[](void* data, const Frame& frame) -> bool { return (*static_cast<Fn*>(data))(frame); },
                            const_cast<void*>(static_cast<const void*>(&callback))};
  trace_unsynchronized_erased(&erased);
}

// Armed while a walk's callback runs: destroyed armed (the callback unwound), it
// panics with "cannot panic during the backtrace function".
struct ZORV_API Bomb {
  bool enabled;
  ~Bomb() noexcept(false);
};

}  // namespace zorv::backtrace_rs
