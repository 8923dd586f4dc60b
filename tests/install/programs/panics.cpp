// Panics: catch_unwind with the payload's type, destructors running while a panic
// unwinds, a custom hook, and a panic that leaves main (exit status 101).
#include "zorv/prelude.hpp"

namespace {
struct Noisy {
  const char* name;
  ~Noisy() { zorv::println("drop {}", name); }
};

void describe(const zorv::BoxAny& payload) {
  if (const zorv::Str* s = payload.downcast_ref<zorv::Str>()) {
    zorv::println("caught Str: {}", *s);
  } else if (const zorv::String* s = payload.downcast_ref<zorv::String>()) {
    zorv::println("caught String: {}", *s);
  } else {
    zorv::println("caught something else");
  }
}
}  // namespace

void run() {
  auto ok = zorv::panic::catch_unwind([] { return 7; });
  zorv::println("ok: {}", ok.value());
  auto literal = zorv::panic::catch_unwind([]() -> int {
    Noisy n{"inside"};
    ZORV_PANIC("literal");
  });
  describe(literal.error());
  zorv::panic::set_hook([](const zorv::panic::PanicInfo& info) {
    zorv::println("hook: {}", *info.message());
  });
  describe(zorv::panic::catch_unwind([] { ZORV_PANIC("formatted {}", 2); }).error());
  (void)zorv::panic::take_hook();
  Noisy outer{"main frame"};
  zorv::Vec<int> v{1, 2, 3};
  zorv::println("v[7] is {}", v[7]);
}

ZORV_MAIN(run)
