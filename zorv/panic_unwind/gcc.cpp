// The exception object of a panic, raising and catching it, and the personality
// routine of the library's catch points.
#include "zorv/panic_unwind/gcc.hpp"

#include <new>
#include <utility>

#include "zorv/alloc/alloc.hpp"
#include "zorv/alloc/boxed_any.hpp"
#include "zorv/panic_unwind/dwarf/eh.hpp"

namespace zorv::panic_unwind {
namespace {

void free_exception(Exception* e) { __zorv_dealloc(e, EXCEPTION_LAYOUT.size(), EXCEPTION_LAYOUT.align()); }

usize text_base(void* ctx) { return _Unwind_GetTextRelBase(static_cast<unwind::UnwindContext*>(ctx)); }
usize data_base(void* ctx) { return _Unwind_GetDataRelBase(static_cast<unwind::UnwindContext*>(ctx)); }

}  // namespace

// Called by the unwinder when foreign code deletes one of our exceptions (a C++
// `catch (...)` that ended without rethrowing): the payload and the object are
// freed, then the process ends.
void exception_cleanup(unwind::UnwindReasonCode, unwind::UnwindException* object) {
  Exception* e = reinterpret_cast<Exception*>(object);
  { BoxAny dropped = BoxAny::from_raw(std::exchange(e->cause, {})); }
  free_exception(e);
  __zorv_drop_panic();
}

}  // namespace zorv::panic_unwind

using namespace zorv;
using namespace zorv::panic_unwind;

extern "C" u32 __zorv_start_panic(panic::BoxMeUp* payload) { return start_panic(payload); }

extern "C" panic::RawBoxAny __zorv_panic_cleanup(void* exception) {
  unwind::UnwindException* object = static_cast<unwind::UnwindException*>(exception);
  if (object->exception_class != ZORV_EXCEPTION_CLASS) {
    _Unwind_DeleteException(object);
    __zorv_foreign_exception();
  }
  Exception* e = reinterpret_cast<Exception*>(object);
  panic::RawBoxAny cause = e->cause;
  free_exception(e);
  return cause;
}

extern "C" unwind::UnwindReasonCode zorv_eh_personality(int version, unwind::UnwindAction actions,
                                                        unwind::UnwindExceptionClass /*exception_class*/,
                                                        unwind::UnwindException* exception,
                                                        unwind::UnwindContext* context) {
  using dwarf::eh::EHAction;
  if (version != 1) return unwind::URC_FATAL_PHASE1_ERROR;

  const u8* lsda = _Unwind_GetLanguageSpecificData(context);
  int ip_before_insn = 0;
  usize ip = _Unwind_GetIPInfo(context, &ip_before_insn);
  // A return address points past the call, possibly into the next call-site range.
  if (ip_before_insn == 0) ip -= 1;
  dwarf::eh::LsdaContext ctx{ip, _Unwind_GetRegionStart(context), &text_base, &data_base, context};

  Result<EHAction, dwarf::eh::LsdaError> found = dwarf::eh::find_eh_action(lsda, ctx);
  if (found.is_err()) return unwind::URC_FATAL_PHASE1_ERROR;
  const EHAction action = found.value();

  // Foreign exceptions are treated like panics here: cleanups run, and a catch
  // point lands (where `__zorv_panic_cleanup` refuses them).
  if ((actions & unwind::UA_SEARCH_PHASE) != 0) {
    switch (action.kind) {
      case EHAction::None:
      case EHAction::Cleanup:
        return unwind::URC_CONTINUE_UNWIND;
      case EHAction::Catch:
        return unwind::URC_HANDLER_FOUND;
      case EHAction::Terminate:
        return unwind::URC_FATAL_PHASE1_ERROR;
    }
  } else {
    switch (action.kind) {
      case EHAction::None:
        return unwind::URC_CONTINUE_UNWIND;
      case EHAction::Cleanup:
      case EHAction::Catch:
        _Unwind_SetGR(context, unwind::UNWIND_DATA_REG_0, reinterpret_cast<usize>(exception));
        _Unwind_SetGR(context, unwind::UNWIND_DATA_REG_1, 0);
        _Unwind_SetIP(context, action.landing_pad);
        return unwind::URC_INSTALL_CONTEXT;
      case EHAction::Terminate:
        return unwind::URC_FATAL_PHASE2_ERROR;
    }
  }
  return unwind::URC_FATAL_PHASE1_ERROR;
}
