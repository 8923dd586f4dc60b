/*
 * Prints stack backtraces and works out from ZORV_BACKTRACE which style a panic should use.
 * Printing takes the lock, then walks the stack, resolves the symbols of each frame and passes
 * file names through a callback to output_filename. The short form shows only frames between the
 * two marker functions and writes paths under the working directory relative to it. The style is
 * cached after the first read, so later changes to the variable have no effect.
 */
#include "zorv/std/sys_common/backtrace.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/lossy.hpp"
#include "zorv/std/backtrace_rs/backtrace.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/sys/unix/os.hpp"

// print_fmt recognises this frame by searching symbol names, so the function must keep its name
// and must not be inlined. The same holds for the end marker below.
extern "C" [[gnu::noinline]] void __zorv_begin_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  // Keeps the call above from becoming a tail call that would drop this frame.
  asm volatile("" ::: "memory");
}

extern "C" [[gnu::noinline]] void __zorv_end_short_backtrace(void (*f)(void*), void* data) {
  f(data);
  asm volatile("" ::: "memory");
}

namespace zorv::sys_common::backtrace {

namespace {
// The panic-backtrace setting: 0 not read yet, 1 runtime disabled, 2 short, 3 full.
std::atomic<usize> ENABLED{0};
constinit sys_common::mutex::StaticMutex LOCK;
}  // namespace

BacktraceStyle zorv_backtrace_env() {
  switch (ENABLED.load(std::memory_order_seq_cst)) {
    case 1:
      return BacktraceStyle::RuntimeDisabled;
    case 2:
      return BacktraceStyle::Short;
    case 3:
      return BacktraceStyle::Full;
    default:
      break;
  }
  // Read under the environment lock, like every environment access of the library.
  io::Result<Option<ffi::OsString>> var = sys::unix_::os::getenv(ffi::OsStr::from_str("ZORV_BACKTRACE"));
  // A failed read counts as an unset variable.
  const Option<ffi::OsString> none;
  const Option<ffi::OsString>& value = var.is_ok() ? var.value() : none;
  usize cache;
  BacktraceStyle style;
  if (value.is_none() || *value == "0") {
    cache = 1;
    style = BacktraceStyle::RuntimeDisabled;
  } else if (*value == "full") {
    cache = 3;
    style = BacktraceStyle::Full;
  } else {
    cache = 2;
    style = BacktraceStyle::Short;
  }
  // Threads that get here before the first store each read the variable for themselves.
  ENABLED.store(cache, std::memory_order_seq_cst);
  return style;
}

sys_common::mutex::StaticMutexGuard lock() { return LOCK.lock(); }

namespace {

// The components of a path: the pieces between slashes, without empty and "."
// pieces (a leading "/" makes the first component "/").
struct Components {
  // With pos at 0, "/a/./b/" yields "/", "a" and "b", then false.
  Slice<const u8> path;
  usize pos;

  // The next component as [start, end), or false at the end.
  bool next(usize& start, usize& end) {
    if (pos == 0 && path.len() > 0 && path[0] == '/') {
      start = 0;
      end = 1;
      pos = 1;
      return true;
    }
    while (pos < path.len()) {
      while (pos < path.len() && path[pos] == '/') ++pos;
      usize s = pos;
      while (pos < path.len() && path[pos] != '/') ++pos;
      if (pos == s) break;
      if (pos - s == 1 && path[s] == '.') continue;
      start = s;
      end = pos;
      return true;
    }
    return false;
  }
};

// The rest of `path` after `prefix` when `prefix`'s components begin `path`'s.
Option<Slice<const u8>> strip_prefix(Slice<const u8> path, Slice<const u8> prefix) {
  Components p{path, 0};
  Components q{prefix, 0};
  usize ps = 0, pe = 0, qs = 0, qe = 0;
  usize rest = 0;
  while (q.next(qs, qe)) {
    if (!p.next(ps, pe)) return None;
    // Whole components are compared, so "/src/app" is no prefix of "/src/apple". The length test
    // comes first and keeps memcmp inside both ranges.
    if (pe - ps != qe - qs || std::memcmp(path.data() + ps, prefix.data() + qs, pe - ps) != 0) return None;
    rest = pe;
  }
  // The rest starts at its first real component (no separators, no ".").
  for (;;) {
    while (rest < path.len() && path[rest] == '/') ++rest;
    // Only a "." standing alone is dropped: for "/src/app/./main.rs" and prefix "/src/app", rest
    // moves from 8 to 11, leaving "main.rs". A name such as ".cfg" keeps its dot.
    if (rest < path.len() && path[rest] == '.' && (rest + 1 == path.len() || path[rest + 1] == '/')) {
      ++rest;
      continue;
    }
    break;
  }
  return Some(Slice<const u8>(path.data() + rest, path.len() - rest));
}

bool contains(Slice<const u8> haystack, Str needle) {
  return ::memmem(haystack.data(), haystack.len(), needle.data(), needle.len()) != nullptr;
}

struct PathContext {
  backtrace_rs::PrintFmt format;
  Option<Slice<const u8>> cwd;
};

fmt::Result print_path(void* context, fmt::Formatter& f, backtrace_rs::BytesOrWideString file) {
  const PathContext& ctx = *static_cast<const PathContext*>(context);
  return output_filename(f, file, ctx.format, ctx.cwd);
}

fmt::Result print_fmt(fmt::Formatter& f, backtrace_rs::PrintFmt format) {
  using backtrace_rs::PrintFmt;
  Option<Vec<u8>> cwd = backtrace_rs::internal::current_dir();
  PathContext ctx{format, None};
  // ctx only views the bytes owned by cwd, so that vector must live until the walk ends.
  if (cwd) ctx.cwd = Some(cwd->as_slice());

  if (auto r = f.write_str("stack backtrace:\n"); r.is_err()) return r;
  backtrace_rs::BacktraceFmt bt(f, format, &print_path, &ctx);

  usize idx = 0;
  // Frames come innermost first. The short form stays silent through the reporting code until it
  // meets the end marker, then prints until the begin marker; neither marker is printed. Other
  // forms print from the first frame.
  bool start = format != PrintFmt::Short;
  fmt::Result result = Ok();
  backtrace_rs::trace_unsynchronized([&](const backtrace_rs::Frame& frame) {
    // idx also counts frames that were skipped, so this bounds the walk and not the lines printed.
    if (format == PrintFmt::Short && idx > MAX_NB_FRAMES) return false;
    bool hit = false;
    bool stop = false;
    backtrace_rs::resolve_frame_unsynchronized(frame, [&](const backtrace_rs::Symbol& symbol) {
      hit = true;
      if (format == PrintFmt::Short) {
        if (Option<Slice<const u8>> raw = symbol.name_bytes(); raw && str::from_utf8(*raw).is_ok()) {
          // A begin marker met before printing has started does not end the walk.
          if (start && contains(*raw, "__zorv_begin_short_backtrace")) {
            stop = true;
            return;
          }
          if (contains(*raw, "__zorv_end_short_backtrace")) {
            start = true;
            return;
          }
        }
      }
      if (start) result = bt.frame().symbol(frame, symbol);
    });
    if (stop) return false;
    // A frame without any symbol still gets a line, with just its address.
    if (!hit && start) result = bt.frame().print_raw(frame.ip(), nullptr, None, None);
    idx += 1;
    return result.is_ok();
  });
  if (result.is_err()) return result;
  if (format == PrintFmt::Short)
    return f.write_str(
        "note: Some details are omitted, run with `ZORV_BACKTRACE=full` for a verbose backtrace.\n");
  return Ok();
}

struct DisplayBacktrace {
  backtrace_rs::PrintFmt format;
  fmt::Result fmt_display(fmt::Formatter& f) const { return print_fmt(f, format); }
};

}  // namespace

fmt::Result print(fmt::Write& w, backtrace_rs::PrintFmt format) {
  // Held for the whole report: the walk and symbol lookup use the unsynchronized calls, and
  // reports from two threads must not mix.
  auto guard = lock();
  return zorv::write(w, "{}", DisplayBacktrace{format});
}

fmt::Result output_filename(fmt::Formatter& f, backtrace_rs::BytesOrWideString file, backtrace_rs::PrintFmt format,
                            Option<Slice<const u8>> cwd) {
  if (file.kind != backtrace_rs::BytesOrWideString::Kind::Bytes) return f.write_str("<unknown>");
  Slice<const u8> path = file.bytes;
  if (format == backtrace_rs::PrintFmt::Short && path.len() > 0 && path[0] == '/' && cwd) {
    if (Option<Slice<const u8>> rest = strip_prefix(path, *cwd)) {
      // A remainder that is not UTF-8 falls through to the full path, printed lossily.
      if (auto text = str::from_utf8(*rest); text.is_ok()) return zorv::write(f, "./{}", text.unwrap());
    }
  }
  return fmt::Display<str::lossy::Utf8Lossy>::fmt(str::lossy::Utf8Lossy::from_bytes(path), f);
}

}  // namespace zorv::sys_common::backtrace
