/*
 * Reads a frame's values from the unwinder's live context or from stored numbers, and walks the
 * stack by passing such live frames to a type-erased callback until it declines.
 */
#include "zorv/std/backtrace_rs/backtrace.hpp"

#include <unwind.h>

#include "zorv/core/panicking.hpp"

namespace zorv::backtrace_rs {

usize Frame::ip() const {
  if (context_ != nullptr) return usize(_Unwind_GetIP(context_));
  return ip_;
}

usize Frame::sp() const {
  if (context_ != nullptr) return usize(_Unwind_GetCFA(context_));
  return sp_;
}

usize Frame::symbol_address() const {
  // A stored 0 counts as an answer, so a lookup that found nothing is not repeated; only the
  // all-ones sentinel triggers one.
  if (context_ == nullptr && sym_ != SYMBOL_UNKNOWN) return sym_;
  usize sym = reinterpret_cast<usize>(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(ip())));
  if (context_ == nullptr) sym_ = sym;
  return sym;
}

// Reads all three values while the context is still live, which makes the function lookup happen
// now rather than on first use.
Frame Frame::clone() const { return Frame(nullptr, ip(), sp(), symbol_address()); }

fmt::Result Frame::fmt_debug(fmt::Formatter& f) const {
  const void* ip_ptr = reinterpret_cast<const void*>(ip());
  const void* sym_ptr = reinterpret_cast<const void*>(symbol_address());
  return f.debug_struct("Frame").field("ip", ip_ptr).field("symbol_address", sym_ptr).finish();
}

Bomb::~Bomb() noexcept(false) {
  if (enabled) panicking::panic("cannot panic during the backtrace function", panic::Location::caller());
}

namespace {
_Unwind_Reason_Code trampoline(_Unwind_Context* context, void* arg) {
  const WalkCallback* walk = static_cast<const WalkCallback*>(arg);
  Frame frame = Frame::raw(context);
  // Armed only across the callback: an exception leaving it skips the disarming below, so the
  // destructor panics.
  Bomb bomb{true};
  bool keep_going = walk->callback(walk->data, frame);
  bomb.enabled = false;
  // 9 is the failure code: any code but "no reason" ends the walk.
  return keep_going ? _URC_NO_REASON : _Unwind_Reason_Code(9);
}
}  // namespace

void trace_unsynchronized_erased(const WalkCallback* callback) {
  // A tail call: the walk's state lives in the caller's frame.
  _Unwind_Backtrace(&trampoline, const_cast<WalkCallback*>(callback));
}

}  // namespace zorv::backtrace_rs
