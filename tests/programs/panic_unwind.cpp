// What a user sees of panics, by mode (first argument):
//   literal          ZORV_PANIC("boom") in main
//   box-any          begin_panic(42) in main: the report says Box<Any>
//   note-once        two panics caught, then one in main: one note for the process
//   resume           a caught panic resumed: reported once, main ends with 101
//   payloads         catch_unwind of literal, formatted and other payloads
//   double           a destructor panics while the panic unwinds
//   hook-panics      the custom hook itself panics
//   set-hook-in-hook the custom hook calls set_hook
//   take-hook        take_hook() with no custom hook gives the default report
//   catch-all        a C++ catch (...) swallows a panic
//   catch-rethrow    a C++ catch (...) rethrows it
//   foreign          a C++ exception reaches catch_unwind
//   cleanup-order    the shutdown cleanup runs before the payload is destroyed
// Destructors of the frames a panic leaves print "drop <name>" on standard error.
#include <unistd.h>

#include <cstring>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"

using zorv::eprintln;
using zorv::panic::catch_unwind;

namespace {

struct Noisy {
  const char* name;
  ~Noisy() { eprintln("drop {}", name); }
};

// A destructor that panics: it must be noexcept(false) for the panic to leave it.
struct PanicsInDrop {
  ~PanicsInDrop() noexcept(false) { ZORV_PANIC("second"); }
};

// A payload whose destruction shows.
struct Token {
  bool live = true;
  Token() = default;
  Token(Token&& o) noexcept : live(o.live) { o.live = false; }
  ~Token() {
    if (live) eprintln("payload dropped");
  }
};

[[gnu::noinline]] void panics_through_cpp_frames() {
  Noisy inner{"inner"};
  ZORV_PANIC("from {}", "deep");
}

void describe(const zorv::BoxAny& payload) {
  if (const zorv::Str* s = payload.downcast_ref<zorv::Str>()) {
    eprintln("Str: {}", *s);
  } else if (const zorv::String* s = payload.downcast_ref<zorv::String>()) {
    eprintln("String: {}", *s);
  } else if (const int* i = payload.downcast_ref<int>()) {
    eprintln("int: {}", *i);
  } else {
    eprintln("other");
  }
}

void silent_hook(const zorv::panic::PanicInfo&) {}

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::String mode = args.next().unwrap_or(zorv::String());
  auto is = [&](const char* m) { return mode == zorv::Str(m); };

  if (is("literal")) {
    Noisy main_frame{"main"};
    ZORV_PANIC("boom");
  }
  if (is("box-any")) zorv::panicking::begin_panic(42);
  if (is("note-once")) {
    for (int i = 0; i < 2; ++i) {
      auto r = catch_unwind([i] { ZORV_PANIC("caught {}", i); });
      eprintln("is_err {} panicking {}", r.is_err(), zorv::thread::panicking());
    }
    ZORV_PANIC("last");
  }
  if (is("resume")) {
    auto r = catch_unwind([] {
      panics_through_cpp_frames();
      return 1;
    });
    eprintln("caught, panicking {}", zorv::thread::panicking());
    describe(r.error());
    zorv::panic::resume_unwind(std::move(r.error()));
  }
  if (is("payloads")) {
    zorv::panic::set_hook(silent_hook);
    describe(catch_unwind([] { ZORV_PANIC("literal"); }).error());
    describe(catch_unwind([] { ZORV_PANIC("formatted {}", 7); }).error());
    describe(catch_unwind([] { zorv::panicking::begin_panic(42); }).error());
    describe(catch_unwind([] { zorv::panicking::begin_panic(2.5); }).error());
    auto ok = catch_unwind([] { return 5; });
    eprintln("ok {}", ok.value());
    // A payload caught, resumed and caught again is the same object.
    auto again = catch_unwind([] {
      auto first = catch_unwind([] { zorv::panicking::begin_panic(Token{}); });
      eprintln("first caught");
      zorv::panic::resume_unwind(std::move(first.error()));
    });
    eprintln("second caught, is Token {}", again.error().is<Token>());
    return 0;
  }
  if (is("double")) {
    PanicsInDrop d;
    ZORV_PANIC("first");
  }
  if (is("hook-panics")) {
    zorv::panic::set_hook([](const zorv::panic::PanicInfo&) { ZORV_PANIC("in the hook"); });
    ZORV_PANIC("first");
  }
  if (is("set-hook-in-hook")) {
    zorv::panic::set_hook([](const zorv::panic::PanicInfo& info) {
      static bool once = false;
      if (!once) {
        once = true;
        zorv::panic::set_hook(silent_hook);
      }
      zorv::panicking::default_hook(info);
    });
    ZORV_PANIC("first");
  }
  if (is("take-hook")) {
    zorv::panic::Hook old = zorv::panic::take_hook();
    zorv::panic::set_hook([old = std::move(old)](const zorv::panic::PanicInfo& info) {
      eprintln("custom: {}", info);
      old(info);
    });
    ZORV_PANIC("via {}", "custom");
  }
  if (is("catch-all")) {
    try {
      panics_through_cpp_frames();
    } catch (...) {
      eprintln("swallowed");
    }
    eprintln("not reached");
  }
  if (is("catch-rethrow")) {
    try {
      panics_through_cpp_frames();
    } catch (...) {
      eprintln("rethrowing");
      throw;
    }
  }
  if (is("foreign")) {
    auto r = catch_unwind([] {
      Noisy thrower{"thrower"};
      throw 42;
    });
    eprintln("not reached {}", r.is_ok());
  }
  if (is("cleanup-order")) {
    (void)zorv::sys_common::at_exit([] { eprintln("cleanup"); });
    zorv::panicking::begin_panic(Token{});
  }
  return 3;
}

}  // namespace

ZORV_MAIN(run)
