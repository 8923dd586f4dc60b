// Ending the process.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::process {

// The C library's abort(): SIGABRT, nothing flushed, no cleanup.
[[noreturn]] ZORV_API void abort();

}  // namespace zorv::process
