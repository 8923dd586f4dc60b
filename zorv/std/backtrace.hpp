// Captured backtraces: the call stack of a point in the program, taken cheaply and
// resolved to function names and source lines only when first printed.
//
//   zorv::backtrace::Backtrace bt = zorv::backtrace::Backtrace::capture();
//   if (bt.status() == zorv::backtrace::BacktraceStatus::Captured)
//     zorv::eprintln("{}", bt);     // short form: the frames from the caller of capture on
//   zorv::eprintln("{:#}", bt);     // full form: every frame, with addresses
//   zorv::eprintln("{:?}", bt);     // Backtrace [{ fn: "f", file: "./src/f.cpp", line: 3 }, ...]
//
// `capture()` captures only when the environment asks for it: ZORV_LIB_BACKTRACE,
// or if that is unset ZORV_BACKTRACE, set to anything but "0" (read once per
// process; later changes to the environment have no effect). `force_capture()`
// always captures. A `Backtrace` may be shared between threads; its first print
// takes its own lock and then the process-wide backtrace lock.
#pragma once

#include "zorv/alloc/boxed.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/std/backtrace_rs/backtrace.hpp"
#include "zorv/std/sync/mutex.hpp"

namespace zorv::backtrace {

// Whether a `Backtrace` holds frames. Debug: the case name.
enum class BacktraceStatus : u8 {
  // The platform could not walk the stack.
  Unsupported = 0,
  // Capturing was not asked for.
  Disabled = 1,
  // Frames were captured.
  Captured = 2,
};

// One function of a resolved frame.
struct ZORV_API BacktraceSymbol {
  Option<Vec<u8>> name;
  Option<Vec<u8>> filename;
  Option<u32> lineno;
  Option<u32> colno;

  // "{ fn: \"name\", file: \"./path\", line: 3 }"; the name in short form, the file
  // relative to the current directory; fields that are unknown are left out (an
  // unknown name reads "fn: <unknown>").
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

struct BacktraceFrame {
  backtrace_rs::Frame frame;
  Vec<BacktraceSymbol> symbols;
};

struct Capture {
  usize actual_start;  // the first frame shown in short form
  bool resolved;
  // The walked frames, as the capture took them (plain values: a capture costs the
  // walk and one allocation).
  Vec<backtrace_rs::Frame> raw;
  // The same frames with their symbols, made by the first resolution.
  Vec<BacktraceFrame> frames;
};

class ZORV_API Backtrace {
 public:
  // The calling thread's stack if the environment enables captures, else a disabled
  // backtrace. Costs one stack walk; nothing is resolved yet.
  static Backtrace capture();
  // The calling thread's stack, whatever the environment says.
  static Backtrace force_capture();
  // A backtrace without frames whose status is Disabled.
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled); }

  BacktraceStatus status() const { return status_; }

  // Unsupported: "unsupported backtrace"; Disabled: "disabled backtrace". Captured:
  // one numbered entry per frame, an inlined function as a continuation line under
  // its frame: the frames from the caller of `capture` on with short names and file
  // names relative to the current directory, or with the alternate flag ("{:#}")
  // every frame with its address and full names. The first print resolves the
  // symbols (the mutex of a capture whose resolution panicked is poisoned, and
  // printing it then panics).
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // "<unsupported>", "<disabled>", or "Backtrace " and the list of the symbols of the
  // frames shown in short form.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  explicit Backtrace(BacktraceStatus status) : status_(status) {}
  friend Backtrace create_backtrace(usize caller_ip);

  BacktraceStatus status_;
  Option<Box<sync::Mutex<Capture>>> capture_;
};

}  // namespace zorv::backtrace

namespace zorv::fmt {
template <>
struct Debug<backtrace::BacktraceStatus> {
  ZORV_API static Result fmt(backtrace::BacktraceStatus s, Formatter& f);
};
}  // namespace zorv::fmt
