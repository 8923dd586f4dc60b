// The frame that marks where a backtrace of the program's own code begins.
//
// The runtime entry runs main through `__zorv_begin_short_backtrace`, an exported,
// never inlined function whose frame stays on the stack while main runs; a printed
// short backtrace stops at that frame, so the runtime's start-up frames below it
// are not shown.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/core/option.hpp"

extern "C" {
// Calls `f(data)`. The call is not a tail call, so this frame is present for as
// long as `f` runs.
ZORV_API void __zorv_begin_short_backtrace(void (*f)(void*), void* data);
}

namespace zorv::sys_common::backtrace {

// Runs `f` inside the marker frame and returns its result.
template <class F>
std::invoke_result_t<F&> begin_short_backtrace(F& f) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    __zorv_begin_short_backtrace([](void* p) { (*static_cast<F*>(p))(); },
                                 const_cast<void*>(static_cast<const void*>(&f)));
  } else {
    struct Call {
      F* f;
      Option<R> result;
    } call{&f, None};
    __zorv_begin_short_backtrace([](void* p) {
      Call* c = static_cast<Call*>(p);
      c->result = Some((*c->f)());
    }, &call);
    return std::move(*call.result);
  }
}

}  // namespace zorv::sys_common::backtrace
