// The parts of the platform unwinder's interface (the Itanium exception-handling
// ABI, served by libgcc_s) that the panic machinery and the stack walker use,
// declared here so that the library controls the exception header's layout.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::unwind {

enum UnwindReasonCode : int {
  URC_NO_REASON = 0,
  URC_FOREIGN_EXCEPTION_CAUGHT = 1,
  URC_FATAL_PHASE2_ERROR = 2,
  URC_FATAL_PHASE1_ERROR = 3,
  URC_NORMAL_STOP = 4,
  URC_END_OF_STACK = 5,
  URC_HANDLER_FOUND = 6,
  URC_INSTALL_CONTEXT = 7,
  URC_CONTINUE_UNWIND = 8,
  URC_FAILURE = 9,
};

using UnwindAction = int;
inline constexpr UnwindAction UA_SEARCH_PHASE = 1;
inline constexpr UnwindAction UA_CLEANUP_PHASE = 2;
inline constexpr UnwindAction UA_HANDLER_FRAME = 4;
inline constexpr UnwindAction UA_FORCE_UNWIND = 8;

using UnwindExceptionClass = u64;
struct UnwindContext;
struct UnwindException;
using UnwindExceptionCleanupFn = void (*)(UnwindReasonCode, UnwindException*);

// The unwinder's exception header: class, cleanup function, then words private to
// the unwinder (six reserved; this unwinder uses the first two). 16-byte aligned
// like the C++ runtime's header.
struct alignas(16) UnwindException {
  UnwindExceptionClass exception_class;
  UnwindExceptionCleanupFn exception_cleanup;
  usize private_[6];
};
static_assert(sizeof(UnwindException) == 64);

// The registers that carry the exception object and the selector to a landing pad
// (RAX and RDX in the DWARF numbering of x86-64).
inline constexpr int UNWIND_DATA_REG_0 = 0;
inline constexpr int UNWIND_DATA_REG_1 = 1;

}  // namespace zorv::unwind

extern "C" {
zorv::unwind::UnwindReasonCode _Unwind_RaiseException(zorv::unwind::UnwindException* exception);
void _Unwind_DeleteException(zorv::unwind::UnwindException* exception);
const zorv::u8* _Unwind_GetLanguageSpecificData(zorv::unwind::UnwindContext* ctx);
zorv::usize _Unwind_GetIPInfo(zorv::unwind::UnwindContext* ctx, int* ip_before_insn);
zorv::usize _Unwind_GetRegionStart(zorv::unwind::UnwindContext* ctx);
zorv::usize _Unwind_GetTextRelBase(zorv::unwind::UnwindContext* ctx);
zorv::usize _Unwind_GetDataRelBase(zorv::unwind::UnwindContext* ctx);
void _Unwind_SetGR(zorv::unwind::UnwindContext* ctx, int reg, zorv::usize value);
void _Unwind_SetIP(zorv::unwind::UnwindContext* ctx, zorv::usize value);
}
