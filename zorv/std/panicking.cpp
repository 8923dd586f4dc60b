// The upper layer of panics: the handler every panic reaches, the payloads, the
// hook and its lock, the default report, the counts, and the catch side.
#include "zorv/std/panicking.hpp"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/panic_unwind/gcc.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/panic.hpp"
#include "zorv/std/process.hpp"
#include "zorv/std/sys/unix/rwlock.hpp"
#include "zorv/std/sys_common/backtrace.hpp"
#include "zorv/std/sys_common/thread_info.hpp"
#include "zorv/std/sys_common/util.hpp"
#include "zorv/std/thread/local.hpp"

namespace zorv::panicking {

// ---- panic counts --------------------------------------------------------------

namespace panic_count {

std::atomic<usize> GLOBAL_PANIC_COUNT{0};

namespace {
ZORV_THREAD_LOCAL(usize, LOCAL_PANIC_COUNT, 0);
}

usize increase() {
  GLOBAL_PANIC_COUNT.fetch_add(1, std::memory_order_relaxed);
  return LOCAL_PANIC_COUNT.with([](usize& c) { return ++c; });
}

usize decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, std::memory_order_relaxed);
  return LOCAL_PANIC_COUNT.with([](usize& c) { return --c; });
}

usize get() {
  return LOCAL_PANIC_COUNT.with([](usize& c) { return c; });
}

bool is_zero_slow_path() { return get() == 0; }

}  // namespace panic_count

namespace {

// ---- the hook --------------------------------------------------------------------

// The custom hook's object and table; a null table means the default hook. Read
// under HOOK_LOCK's read side by panicking threads, changed under its write side.
// The custom hook in raw form (null table: none installed).
using HookSlot = alloc::DynBox<panic::HookVTable>::Raw;
HookSlot HOOK{nullptr, nullptr};
constinit sys::unix_::rwlock::RWLock HOOK_LOCK;

// The note about ZORV_BACKTRACE is printed for the first panic of the process only.
std::atomic<bool> FIRST_PANIC{true};

// ---- payloads ------------------------------------------------------------------

// The payloads live in the frame of the handler that raises the panic, and they
// have no destructor: the unwinder stops at every frame with a cleanup to run (a
// landing pad and a fresh start from there), and there is nothing to clean up. A
// payload's contents always leave through `take_box` when the panic is raised; if
// it never is, the process is ending.

// A literal message.
class StrPanicPayload final : public panic::BoxMeUp {
 public:
  explicit StrPanicPayload(Str s) : s_(s) {}
  panic::RawBoxAny take_box() override { return BoxAny(s_).into_raw(); }
  any::AnyRef get() override { return any::AnyRef::of(s_); }

 private:
  Str s_;
};
static_assert(std::is_trivially_destructible_v<StrPanicPayload>);

// A formatted message, turned into a string on first use. The string is made in
// place in `storage_` and moved out by `take_box`, which leaves an empty string
// (owning no block) behind.
class FormatPanicPayload final : public panic::BoxMeUp {
 public:
  explicit FormatPanicPayload(const fmt::Arguments* args) : args_(args) {}
  panic::RawBoxAny take_box() override { return BoxAny(std::move(*fill())).into_raw(); }
  any::AnyRef get() override { return any::AnyRef::of(*fill()); }

 private:
  String* fill() {
    if (!filled_) {
      String* s = new (storage_) String();
      filled_ = true;
      fmt::StringWriter w(*s);
      (void)fmt::write(w, *args_);  // a failing Display leaves what it wrote
      return s;
    }
    return std::launder(reinterpret_cast<String*>(storage_));
  }
  const fmt::Arguments* args_;
  bool filled_ = false;
  alignas(String) unsigned char storage_[sizeof(String)];
};
static_assert(std::is_trivially_destructible_v<FormatPanicPayload>);

// An already boxed payload (from resume_unwind), held raw. `take_box` hands it over
// and leaves a box of the empty value, which owns no block.
class RewrapBox final : public panic::BoxMeUp {
 public:
  explicit RewrapBox(BoxAny b) : box_(std::move(b).into_raw()) {}
  panic::RawBoxAny take_box() override {
    return std::exchange(box_, BoxAny(panic::EmptyPayload{}).into_raw());
  }
  any::AnyRef get() override { return box_.as_any(); }

 private:
  panic::RawBoxAny box_;
};
static_assert(std::is_trivially_destructible_v<RewrapBox>);

// ---- traps -----------------------------------------------------------------------

[[noreturn]] void trap() { __builtin_trap(); }

}  // namespace

void default_hook(const panic::PanicInfo& info) {
  using sys_common::backtrace::BacktraceStyle;
  // A nested panic always gets the full backtrace.
  const BacktraceStyle style =
      panic_count::get() >= 2 ? BacktraceStyle::Full : sys_common::backtrace::zorv_backtrace_env();

  const panic::Location& location = *info.location();
  Str msg = "Box<Any>";
  if (const Str* s = info.payload().downcast_ref<Str>()) {
    msg = *s;
  } else if (const String* s = info.payload().downcast_ref<String>()) {
    msg = s->as_str();
  }
  const Str name = sys_common::thread_info::current_thread_name().unwrap_or("<unnamed>");

  auto write = [&](fmt::Write& err) {
    (void)zorv::write(err, "thread '{}' panicked at '{}', {}\n", name, msg, location);
    switch (style) {
      case BacktraceStyle::Short:
        (void)sys_common::backtrace::print(err, backtrace_rs::PrintFmt::Short);
        break;
      case BacktraceStyle::Full:
        (void)sys_common::backtrace::print(err, backtrace_rs::PrintFmt::Full);
        break;
      case BacktraceStyle::RuntimeDisabled:
        if (FIRST_PANIC.exchange(false, std::memory_order_seq_cst))
          (void)zorv::write(err, "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n");
        break;
      case BacktraceStyle::Disabled:
        break;
    }
  };
  if (!io::internal::write_to_output_capture(write)) {
    // Each line in one write: reports of threads panicking at once never cut
    // one another's lines.
    sys::unix_::LineFdWriter err(2);
    write(err);
  }
}

namespace {
// Raises the panic; ends the process when the unwinder refuses.
[[noreturn, gnu::always_inline]] inline void raise(panic::BoxMeUp* payload) {
  u32 code = panic_unwind::start_panic(payload);
  sys_common::util::abort("failed to initiate panic, error {}", code);
}

// Everything a panic does before it unwinds: raise the counts, run the hook with
// `message` and `location`, and apply the double-panic rules.
[[gnu::always_inline]] inline void count_and_run_hook(panic::BoxMeUp& payload, const fmt::Arguments* message,
                                                      const panic::Location& location) {
  const usize panics = panic_count::increase();

  // A panic inside the hook of a nested panic: the hook is not run again.
  if (panics > 2) {
    sys_common::util::dumb_print("thread panicked while processing panic. aborting.\n");
    trap();
  }

  {
    panic::PanicInfo info(message, &location);
    HOOK_LOCK.read();
    // A formatted message becomes a string here, once, before the hook sees it.
    info.set_payload(payload.get());
    if (HOOK.vtable == nullptr) {
      default_hook(info);
    } else {
      HOOK.vtable->call(HOOK.object, info);
    }
    HOOK_LOCK.read_unlock();
  }

  // This panic started while the thread was already panicking (typically in a
  // destructor run by unwinding): the thread cannot go on.
  if (panics > 1) {
    sys_common::util::dumb_print("thread panicked while panicking. aborting.\n");
    trap();
  }
}

// `zorv_panic_with_hook` for the library's own panic paths. The hook runs inside
// the short-backtrace end marker, so that a backtrace it prints starts at the
// panic's own frames; the raise comes after the marker has returned, from the
// caller's frame. Every frame between the raise and the catch point is walked twice
// by the unwinder, and the marker and its trampoline are two frames less to walk.
// (Nothing can unwind out of the marker: a panic inside the hook traps.)
[[noreturn, gnu::always_inline]] inline void panic_with_hook(panic::BoxMeUp& payload, const fmt::Arguments* message,
                                                           const panic::Location& location) {
  struct Call {
    panic::BoxMeUp* payload;
    const fmt::Arguments* message;
    const panic::Location* location;
    [[gnu::always_inline]] void operator()() { count_and_run_hook(*payload, message, *location); }
  } call{&payload, message, &location};
  sys_common::backtrace::end_short_backtrace(call);
  raise(&payload);
}
}  // namespace

void zorv_panic_with_hook(panic::BoxMeUp& payload, const fmt::Arguments* message, const panic::Location& location) {
  count_and_run_hook(payload, message, location);
  raise(&payload);
}

void zorv_panic_without_hook(BoxAny payload) {
  panic_count::increase();
  RewrapBox rewrap(std::move(payload));
  raise(&rewrap);
}

void begin_panic_fmt(const fmt::Arguments& args, const panic::Location& location) {
  panic::PanicInfo info(&args, &location);
  zorv_begin_unwind(&info);
}

namespace internal {

void abort_taken() { process::abort(); }

void begin_panic_handler(panic::BoxMeUp& payload, const panic::Location& location) {
  panic_with_hook(payload, nullptr, location);
}

panic::RawBoxAny try_cleanup(void* exception) {
  panic::RawBoxAny payload = __zorv_panic_cleanup(exception);
  panic_count::decrease();
  return payload;
}

}  // namespace internal

}  // namespace zorv::panicking

// ---- hook replacement ----------------------------------------------------------------

namespace zorv::panic {

void set_hook(Hook hook) {
  if (thread::panicking()) panicking::panic("cannot modify the panic hook from a panicking thread", Location::caller());
  panicking::HookSlot slot = std::move(hook).into_raw();
  panicking::HOOK_LOCK.write();
  panicking::HookSlot old = panicking::HOOK;
  panicking::HOOK = slot;
  panicking::HOOK_LOCK.write_unlock();
  // The old hook is destroyed outside the lock: its destructor may take time or
  // touch the hook itself.
  if (old.vtable != nullptr) (void)Hook::from_raw(old);
}

Hook take_hook() {
  if (thread::panicking()) panicking::panic("cannot modify the panic hook from a panicking thread", Location::caller());
  panicking::HOOK_LOCK.write();
  panicking::HookSlot old = panicking::HOOK;
  panicking::HOOK = {nullptr, nullptr};
  panicking::HOOK_LOCK.write_unlock();
  if (old.vtable == nullptr) return Hook([](const PanicInfo& info) { panicking::default_hook(info); });
  return Hook::from_raw(old);
}

}  // namespace zorv::panic

// ---- the handler and the exported entry points ---------------------------------------

using namespace zorv;

namespace zorv::panicking {
namespace {
// The handler: the payload (a literal message or a formatted one) lives in the
// frame that raises the panic.
[[noreturn, gnu::always_inline]] inline void begin_unwind(const panic::PanicInfo& info) {
  const fmt::Arguments* message = info.message();
  const panic::Location& location = *info.location();
  if (Option<Str> literal = message->as_str()) {
    StrPanicPayload payload(*literal);
    panic_with_hook(payload, message, location);
  } else {
    FormatPanicPayload payload(message);
    panic_with_hook(payload, message, location);
  }
}

// A panic whose message is the literal `text`, raised from the caller's frame.
[[noreturn, gnu::always_inline]] inline void begin_unwind_literal(Str text, const panic::Location& location) {
  const Str pieces[] = {text};
  const fmt::Arguments args = fmt::Arguments::new_v1(pieces, {});
  begin_unwind(panic::PanicInfo(&args, &location));
}
}  // namespace

// The entry points of literal and formatted panics (zorv/core/panicking.hpp,
// zorv/core/panic/panic.hpp) are defined here rather than with their declarations:
// the record they build and the raise then share one frame, which the unwinder
// walks twice for every panic.
void panic(Str msg, const panic::Location& loc) { begin_unwind_literal(msg, loc); }
void panic_fmt(const fmt::Arguments& args, const panic::Location& loc) {
  begin_unwind(panic::PanicInfo(&args, &loc));
}

namespace internal {

void panic_compiled(const char* format, const fmt::internal::ArgFns* fns, const void* const* argv,
                    const char* file, usize file_len, u64 line_col) {
  const panic::Location loc =
      panic::Location::internal_constructor(Str(file, file_len), u32(line_col), u32(line_col >> 32));
  const fmt::Arguments args = fmt::Arguments::compiled(format, fns, argv);
  begin_unwind(panic::PanicInfo(&args, &loc));
}

void panic_literal(const char* text, usize len, const char* file, usize file_len, u64 line_col) {
  const panic::Location loc =
      panic::Location::internal_constructor(Str(file, file_len), u32(line_col), u32(line_col >> 32));
  begin_unwind_literal(Str(text, len), loc);
}

}  // namespace internal
}  // namespace zorv::panicking

extern "C" void zorv_begin_unwind(const panic::PanicInfo* info) { panicking::begin_unwind(*info); }

extern "C" void zorv_panic(panic::BoxMeUp* payload) { panicking::raise(payload); }

extern "C" void __zorv_drop_panic() { sys_common::util::abort("Zorv panics must be rethrown"); }

extern "C" void __zorv_foreign_exception() { sys_common::util::abort("Zorv cannot catch foreign exceptions"); }
