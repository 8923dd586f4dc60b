// Panics as native exceptions of the platform unwinder.
//
// A panic travels as an exception object of class "QXV\0ZORV" whose cause is the
// panic's payload. `__zorv_start_panic` raises it; a catch point of the library
// lands in its own code through `zorv_eh_personality` and takes the payload back
// with `__zorv_panic_cleanup`. Frames compiled by a C++ compiler see the panic as a
// foreign exception: their destructors run on the way. A C++ `catch (...)` that
// ends without rethrowing deletes the exception, which ends the process ("Zorv
// panics must be rethrown"); a C++ exception that reaches a catch point of the
// library ends it too ("Zorv cannot catch foreign exceptions").
#pragma once

#include <cstddef>

#include <new>

#include "zorv/alloc/alloc.hpp"
#include "zorv/core/panic/box_me_up.hpp"
#include "zorv/panic_unwind/unwind.hpp"

namespace zorv::panic_unwind {

// "QXV\0ZORV" read as a big-endian number.
inline constexpr u64 ZORV_EXCEPTION_CLASS = 0x515856005A4F5256ull;

// The exception object: the unwinder's header, then the payload.
struct Exception {
  unwind::UnwindException exception;
  panic::RawBoxAny cause;
};
static_assert(offsetof(Exception, exception) + offsetof(unwind::UnwindException, exception_class) == 0);
static_assert(offsetof(Exception, exception) + offsetof(unwind::UnwindException, exception_cleanup) == 8);
static_assert(offsetof(Exception, exception) + offsetof(unwind::UnwindException, private_) == 16);
static_assert(sizeof(unwind::UnwindException::private_) == 48);
static_assert(offsetof(Exception, cause) == 64 && sizeof(panic::RawBoxAny) == 16);

inline constexpr alloc::Layout EXCEPTION_LAYOUT = alloc::Layout::new_<Exception>();

// Stored in every exception object: the unwinder calls it when foreign code deletes
// the exception.
void exception_cleanup(unwind::UnwindReasonCode reason, unwind::UnwindException* object);

// The body of `__zorv_start_panic`, for the library's own panic path: every frame
// between a panic and its catch point is visited twice by the unwinder, so the
// library raises without a call frame of its own here.
[[gnu::always_inline]] inline u32 start_panic(panic::BoxMeUp* payload) {
  panic::RawBoxAny cause = payload->take_box();
  void* block = __zorv_alloc(EXCEPTION_LAYOUT.size(), EXCEPTION_LAYOUT.align());
  if (block == nullptr) alloc::handle_alloc_error(EXCEPTION_LAYOUT);
  Exception* e = new (block) Exception{};
  e->exception.exception_class = ZORV_EXCEPTION_CLASS;
  e->exception.exception_cleanup = &exception_cleanup;
  e->cause = cause;
  return u32(_Unwind_RaiseException(&e->exception));
}

}  // namespace zorv::panic_unwind

extern "C" {
// Takes the payload out of `payload` and raises it as an exception. Returns only if
// the raise failed, with the unwinder's reason code (5: no catch point on the
// stack); the exception object is then left to the end of the process.
ZORV_API zorv::u32 __zorv_start_panic(zorv::panic::BoxMeUp* payload);
// At a catch point: frees the exception object and returns its payload. A foreign
// exception is handed back to its runtime for deletion and the process ends with
// "fatal runtime error: Zorv cannot catch foreign exceptions".
// (The payload record is two pointers; clang objects to its default member
// initialisers in a C-linkage signature, which callers from C never see.)
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
ZORV_API zorv::panic::RawBoxAny __zorv_panic_cleanup(void* exception);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
// The personality routine of the library's catch points.
ZORV_API zorv::unwind::UnwindReasonCode zorv_eh_personality(int version, zorv::unwind::UnwindAction actions,
                                                            zorv::unwind::UnwindExceptionClass exception_class,
                                                            zorv::unwind::UnwindException* exception,
                                                            zorv::unwind::UnwindContext* context);
// Provided by the panic machinery above (zorv/std/panicking.cpp); neither returns.
// Foreign code deleted one of our exceptions: "Zorv panics must be rethrown".
[[noreturn]] ZORV_API void __zorv_drop_panic();
// A catch point of the library caught a foreign exception.
[[noreturn]] ZORV_API void __zorv_foreign_exception();

// The library's catch point: calls `f(data)`; if an exception unwinds out of it,
// calls `catch_fn(catch_data, exception)` with the exception object (which must
// record that it ran) and returns 0. On a normal return it returns RAX as `f` left
// it: `f` may be a function returning a value in RAX, converted to this type, and
// the caller reads that value out of the result (the low bytes, as the calling
// convention places a value narrower than the register). Written in assembly
// (zorv/panic_unwind/try.S) so that its unwind information names
// `zorv_eh_personality` and its call-site table is the library's own.
// Programs built by GCC call it through its address in the global offset table
// rather than through a linkage-table stub (one jump less per catch).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((noplt))
#endif
ZORV_API zorv::u64 zorv_try(void (*f)(void*), void* data, void (*catch_fn)(void* catch_data, void* exception),
                            void* catch_data);
#if defined(ZORV_BUILDING_LIBRARY)
// The same routine inside the library, called directly (a hidden alias).
__attribute__((visibility("hidden"))) zorv::u64 zorv_try_local(void (*f)(void*), void* data,
                                                               void (*catch_fn)(void* catch_data, void* exception),
                                                               void* catch_data);
#endif
}
