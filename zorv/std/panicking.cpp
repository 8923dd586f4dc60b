// The upper layer of panics: the handler every panic reaches, the payloads, the
// hook and its lock, the default report, the counts, and the catch side.
#include "zorv/std/panicking.hpp"

#include <atomic>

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

// A literal message.
class StrPanicPayload final : public panic::BoxMeUp {
 public:
  explicit StrPanicPayload(Str s) : s_(s) {}
  panic::RawBoxAny take_box() override { return BoxAny(s_).into_raw(); }
  any::AnyRef get() override { return any::AnyRef::of(s_); }

 private:
  Str s_;
};

// A formatted message, turned into a string on first use.
class FormatPanicPayload final : public panic::BoxMeUp {
 public:
  explicit FormatPanicPayload(const fmt::Arguments* args) : args_(args) {}
  panic::RawBoxAny take_box() override {
    fill();
    String s = std::move(*string_);
    *string_ = String();
    return BoxAny(std::move(s)).into_raw();
  }
  any::AnyRef get() override { return any::AnyRef::of(*fill()); }

 private:
  String* fill() {
    if (!string_) {
      String s;
      fmt::StringWriter w(s);
      (void)fmt::write(w, *args_);  // a failing Display leaves what it wrote
      string_ = Some(std::move(s));
    }
    return &*string_;
  }
  const fmt::Arguments* args_;
  Option<String> string_;
};

// An already boxed payload (from resume_unwind).
class RewrapBox final : public panic::BoxMeUp {
 public:
  explicit RewrapBox(BoxAny b) : box_(std::move(b)) {}
  panic::RawBoxAny take_box() override {
    BoxAny out = std::move(box_);
    box_ = BoxAny(panic::EmptyPayload{});
    return std::move(out).into_raw();
  }
  any::AnyRef get() override { return box_.as_any(); }

 private:
  BoxAny box_;
};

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

// `zorv_panic_with_hook`, inlined into the library's own panic paths so that the
// unwinding passes as few frames as possible.
[[noreturn, gnu::always_inline]] inline void panic_with_hook(panic::BoxMeUp& payload, const fmt::Arguments* message,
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

  raise(&payload);
}
}  // namespace

void zorv_panic_with_hook(panic::BoxMeUp& payload, const fmt::Arguments* message, const panic::Location& location) {
  panic_with_hook(payload, message, location);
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
  struct Call {
    panic::BoxMeUp* payload;
    const panic::Location* location;
    [[gnu::always_inline]] void operator()() { panic_with_hook(*payload, nullptr, *location); }
  } call{&payload, &location};
  sys_common::backtrace::end_short_backtrace(call);
  __builtin_unreachable();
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

extern "C" void zorv_begin_unwind(const panic::PanicInfo* info) {
  struct Call {
    const panic::PanicInfo* info;
    [[gnu::always_inline]] void operator()() {
      const fmt::Arguments* message = info->message();
      const panic::Location& location = *info->location();
      Option<Str> literal = message->as_str();
      if (literal) {
        panicking::StrPanicPayload payload(*literal);
        panicking::panic_with_hook(payload, message, location);
      } else {
        panicking::FormatPanicPayload payload(message);
        panicking::panic_with_hook(payload, message, location);
      }
    }
  } call{info};
  sys_common::backtrace::end_short_backtrace(call);
  __builtin_unreachable();
}

extern "C" void zorv_panic(panic::BoxMeUp* payload) { panicking::raise(payload); }

extern "C" void __zorv_drop_panic() { sys_common::util::abort("Zorv panics must be rethrown"); }

extern "C" void __zorv_foreign_exception() { sys_common::util::abort("Zorv cannot catch foreign exceptions"); }
