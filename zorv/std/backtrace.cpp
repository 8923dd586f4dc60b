/*
 * Captures the stack as bare addresses and turns them into names and lines only when a backtrace
 * is printed. create_backtrace stores the raw frames in a mutex-guarded Capture, and the first
 * fmt_display or fmt_debug calls resolve, whose results later prints reuse. Backtrace::capture
 * first consults the setting cached in ENABLED, while force_capture walks the stack regardless.
 * Walking and resolving both hold the lock from sys_common::backtrace; when printing, it is taken
 * after the capture's own mutex, and that order must be kept.
 */
#include "zorv/std/backtrace.hpp"

#include <atomic>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/backtrace_rs/print.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/sys/unix/os.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

namespace zorv::backtrace {

namespace {

// The capture setting: 0 not read yet, 1 disabled, 2 enabled.
std::atomic<usize> ENABLED{0};

// Whether the variable asks for captures (its value is not "0"); none when it is not
// set or not UTF-8. Read under the environment lock, like every environment access
// of the library.
Option<bool> capture_asked_by(Str name) {
  io::Result<Option<ffi::OsString>> var = sys::unix_::os::getenv(ffi::OsStr::from_str(name));
  if (var.is_err() || var.value().is_none()) return None;
  const ffi::OsString& value = *var.value();
  if (value.to_str().is_none()) return None;
  return Some(value != "0");
}

// The environment is read until a result is stored, so later changes to the variables have no
// effect. Threads that arrive before the store may each read it.
bool enabled() {
  switch (ENABLED.load(std::memory_order_seq_cst)) {
    case 1:
      return false;
    case 2:
      return true;
    default:
      break;
  }
  bool on = false;
  // The library's own variable wins whenever it gives an answer: with ZORV_LIB_BACKTRACE=0 and
  // ZORV_BACKTRACE=1, captures stay off.
  if (Option<bool> lib = capture_asked_by("ZORV_LIB_BACKTRACE")) {
    on = *lib;
  } else if (Option<bool> all = capture_asked_by("ZORV_BACKTRACE")) {
    on = *all;
  }
  // Adding 1 keeps 0 free for "not read yet": false is stored as 1, true as 2.
  ENABLED.store(usize(on) + 1, std::memory_order_seq_cst);
  return on;
}

// Reaches print_path through an untyped pointer. The directory is only borrowed, so the vector
// behind it must outlive the printing.
struct PathContext {
  backtrace_rs::PrintFmt format;
  Option<Slice<const u8>> cwd;
};

fmt::Result print_path(void* context, fmt::Formatter& f, backtrace_rs::BytesOrWideString file) {
  const PathContext& ctx = *static_cast<const PathContext*>(context);
  return sys_common::backtrace::output_filename(f, file, ctx.format, ctx.cwd);
}

Option<Slice<const u8>> view(const Option<Vec<u8>>& v) {
  if (!v) return None;
  return Some(v->as_slice());
}

// Resolves every frame once; the caller holds the capture's mutex.
void resolve(Capture& capture) {
  if (capture.resolved) return;
  // Set before the loop, so that frames are not appended a second time even if resolving stops
  // partway.
  capture.resolved = true;
  auto guard = sys_common::backtrace::lock();
  capture.frames.reserve(capture.raw.len());
  for (const backtrace_rs::Frame& raw : capture.raw) {
    // Each raw frame gets an entry, with or without symbols, so indices agree between the two
    // lists and actual_start is valid for both.
    BacktraceFrame& frame = capture.frames.emplace(BacktraceFrame{raw, Vec<BacktraceSymbol>()});
    // The callback may run several times for one frame, as when calls were inlined. Name and file
    // bytes are copied into vectors of the capture's own, so they do not depend on the symbol
    // after the callback.
    backtrace_rs::resolve_frame_unsynchronized(frame.frame, [&](const backtrace_rs::Symbol& s) {
      BacktraceSymbol sym{None, None, s.lineno(), s.colno()};
      if (Option<Slice<const u8>> name = s.name_bytes()) {
        sym.name = Some(Vec<u8>());
        sym.name->extend_from_slice(*name);
      }
      if (Option<backtrace_rs::BytesOrWideString> file = s.filename_raw()) {
        sym.filename = Some(Vec<u8>());
        sym.filename->extend_from_slice(file->bytes);
      }
      frame.symbols.push(std::move(sym));
    });
  }
}

}  // namespace

// Walks the stack from the calling public entry (`capture` or `force_capture`),
// whose return address is `caller_ip`: the short form starts at the frame of that
// return address, so that the entry and everything inside it are left out. Inlined
// into both entries, which keeps their frames the only ones of the capture's own.
[[gnu::always_inline]] inline Backtrace create_backtrace(usize caller_ip) {
  Vec<backtrace_rs::Frame> frames = Vec<backtrace_rs::Frame>::with_capacity(32);
  Option<usize> actual_start;
  {
    auto guard = sys_common::backtrace::lock();
    backtrace_rs::trace_unsynchronized([&](const backtrace_rs::Frame& frame) {
      usize frame_ip = frame.ip();
      // Only the first match counts, because recursion can put the same return address on the
      // stack again further out. If frames 0 and 1 belong to the capture and frame 2 has
      // caller_ip, actual_start becomes 2.
      if (!actual_start && frame_ip == caller_ip) actual_start = Some(frames.len());
      frames.push(backtrace_rs::Frame::cloned(frame_ip, frame.sp()));
      return true;
    });
  }
  // A Captured backtrace thus has at least one frame and a filled capture_, which the formatting
  // methods rely on once they have ruled out the other two states.
  if (frames.is_empty()) return Backtrace(BacktraceStatus::Unsupported);
  Backtrace bt(BacktraceStatus::Captured);
  // If no frame matched the caller's address, the start falls back to 0 and the short form shows
  // everything.
  bt.capture_ = Some(Box<sync::Mutex<Capture>>::make(
      Capture{actual_start.unwrap_or(0), false, std::move(frames), Vec<BacktraceFrame>()}));
  return bt;
}

// Must not be inlined: the return address identifies the calling code only while this function has
// a frame of its own.
[[gnu::noinline]] Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  return create_backtrace(reinterpret_cast<usize>(__builtin_extract_return_addr(__builtin_return_address(0))));
}

[[gnu::noinline]] Backtrace Backtrace::force_capture() {
  return create_backtrace(reinterpret_cast<usize>(__builtin_extract_return_addr(__builtin_return_address(0))));
}

fmt::Result Backtrace::fmt_display(fmt::Formatter& f) const {
  if (status_ == BacktraceStatus::Unsupported) return f.write_str("unsupported backtrace");
  if (status_ == BacktraceStatus::Disabled) return f.write_str("disabled backtrace");
  // The mutex lets a const method fill in the frames, and it is held until printing ends, so
  // concurrent prints of one backtrace take turns.
  auto guard = (*capture_)->lock().unwrap();
  Capture& capture = *guard;
  resolve(capture);

  // The alternate form, {:#}, prints from frame 0 and so includes the capture's own frames.
  const bool full = f.alternate();
  const backtrace_rs::PrintFmt style = full ? backtrace_rs::PrintFmt::Full : backtrace_rs::PrintFmt::Short;
  usize first = full ? 0 : capture.actual_start;
  if (first > capture.frames.len())
    ZORV_PANIC("range start index {} out of range for slice of length {}", first, capture.frames.len());

  Option<Vec<u8>> cwd = backtrace_rs::internal::current_dir();
  PathContext ctx{style, view(cwd)};
  backtrace_rs::BacktraceFmt bt(f, style, &print_path, &ctx);
  for (usize i = first; i < capture.frames.len(); ++i) {
    const BacktraceFrame& frame = capture.frames[i];
    backtrace_rs::BacktraceFrameFmt ff = bt.frame();
    usize ip = frame.frame.ip();
    // A frame that could not be named is still printed with its address, so the listing shows no
    // gap.
    if (frame.symbols.is_empty()) {
      if (auto r = ff.print_raw(ip, nullptr, None, None); r.is_err()) return r;
      continue;
    }
    // Symbols of one frame share its address and its frame formatter.
    for (const BacktraceSymbol& sym : frame.symbols) {
      Option<backtrace_rs::SymbolName> name;
      if (sym.name) name = Some(backtrace_rs::SymbolName(sym.name->as_slice()));
      Option<backtrace_rs::BytesOrWideString> file;
      if (sym.filename) file = Some(backtrace_rs::BytesOrWideString::from_bytes(sym.filename->as_slice()));
      if (auto r = ff.print_raw_with_column(ip, name ? &*name : nullptr, file, sym.lineno, sym.colno); r.is_err())
        return r;
    }
  }
  return Ok();
}

fmt::Result Backtrace::fmt_debug(fmt::Formatter& f) const {
  if (status_ == BacktraceStatus::Unsupported) return f.write_str("<unsupported>");
  if (status_ == BacktraceStatus::Disabled) return f.write_str("<disabled>");
  auto guard = (*capture_)->lock().unwrap();
  Capture& capture = *guard;
  resolve(capture);
  if (auto r = f.write_str("Backtrace "); r.is_err()) return r;
  fmt::DebugList list = f.debug_list();
  // Starts at the caller's frame even in the alternate form, unlike fmt_display.
  for (usize i = capture.actual_start; i < capture.frames.len(); ++i) {
    const BacktraceFrame& frame = capture.frames[i];
    if (frame.frame.ip() == 0) continue;
    // A frame without symbols adds nothing to the list, whereas fmt_display prints its address.
    for (const BacktraceSymbol& sym : frame.symbols) list.entry(sym);
  }
  return list.finish();
}

fmt::Result BacktraceSymbol::fmt_debug(fmt::Formatter& f) const {
  if (auto r = f.write_str("{ "); r.is_err()) return r;
  fmt::Result r = Ok();
  if (name) {
    r = zorv::write(f, "fn: \"{:#}\"", backtrace_rs::SymbolName(name->as_slice()));
  } else {
    r = f.write_str("fn: <unknown>");
  }
  if (r.is_ok() && filename) {
    Option<Vec<u8>> cwd = backtrace_rs::internal::current_dir();
    r = f.write_str(", file: \"");
    if (r.is_ok())
      r = sys_common::backtrace::output_filename(f, backtrace_rs::BytesOrWideString::from_bytes(filename->as_slice()),
                                                 backtrace_rs::PrintFmt::Short, view(cwd));
    if (r.is_ok()) r = f.write_str("\"");
  }
  if (r.is_ok() && lineno) r = zorv::write(f, ", line: {}", *lineno);
  if (r.is_ok()) r = f.write_str(" }");
  return r;
}

}  // namespace zorv::backtrace

namespace zorv::fmt {
Result Debug<backtrace::BacktraceStatus>::fmt(backtrace::BacktraceStatus s, Formatter& f) {
  switch (s) {
    case backtrace::BacktraceStatus::Unsupported:
      return f.write_str("Unsupported");
    case backtrace::BacktraceStatus::Disabled:
      return f.write_str("Disabled");
    case backtrace::BacktraceStatus::Captured:
      break;
  }
  // Placed after the switch so that every path returns a value.
  return f.write_str("Captured");
}
}  // namespace zorv::fmt
