// The results of acquiring the public locks: `LockResult`, `TryLockResult`,
// `PoisonError`, `TryLockError` (see zorv/std/sys_common/poison.hpp).
#pragma once

#include "zorv/std/sys_common/poison.hpp"

namespace zorv::sync {
using sys_common::poison::LockResult;
using sys_common::poison::PoisonError;
using sys_common::poison::TryLockError;
using sys_common::poison::TryLockResult;

namespace internal {
// Writes "<locked>" (unquoted) in the Debug form of a lock held elsewhere.
struct LockedPlaceholder {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("<locked>"); }
};
}  // namespace internal
}  // namespace zorv::sync
