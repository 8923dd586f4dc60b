// Start-up of the platform layer and the plain abort.
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::sys::unix_ {

// Runs before main: every standard descriptor (0, 1, 2) that is not open is
// reopened on /dev/null, so later opens never land on them and printing to a
// closed standard stream goes nowhere instead of into some file; SIGPIPE is
// ignored, so a write to a pipe without reader fails with EPIPE instead of killing
// the process. If the descriptors cannot be examined or /dev/null cannot be
// opened, aborts without a message; if SIGPIPE cannot be ignored, panics with
// "assertion failed: signal(libc::SIGPIPE, libc::SIG_IGN) != libc::SIG_ERR".
void init();

// The C library's abort(): SIGABRT, no cleanup, nothing flushed.
[[noreturn]] void abort_internal();

}  // namespace zorv::sys::unix_
