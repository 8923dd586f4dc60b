/*
 * Panics on behalf of `SameMutexCheck::verify` when a wait brings a mutex other than the bound
 * one.
 */
#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys_common/condvar/condvar.hpp"

namespace zorv::sys_common::condvar::check::internal {

void panic_two_mutexes() {
  panicking::panic("attempted to use a condition variable with two mutexes", panic::Location::caller());
}

}  // namespace zorv::sys_common::condvar::check::internal
