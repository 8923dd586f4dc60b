// The environment changes a command asks for, kept in name order: set a name to a
// value, remove a name, or start from an empty environment. (It sits with the
// platform's process code, which is the only user of it.)
//
//   CommandEnv env;
//   env.set(OsStr::from_str("LANG"), OsStr::from_str("C"));
//   env.remove(OsStr::from_str("HOME"));
//   Option<EnvMap> child = env.capture_if_changed();   // none: inherit unchanged
#pragma once

#include <compare>

#include "zorv/alloc/collections/btree/map.hpp"
#include "zorv/std/ffi/os_str.hpp"

namespace zorv::sys::unix_::process {

// Orders OS strings by their bytes (unsigned, a proper prefix first); either side may
// be an `OsStr` or an `OsString`.
struct OsStrOrd {
  std::strong_ordering operator()(ffi::OsStr a, ffi::OsStr b) const;
};

// Names to values in ascending name order, one entry per name.
using EnvMap = collections::BTreeMap<ffi::OsString, ffi::OsString, OsStrOrd>;

class ZORV_API CommandEnv {
 public:
  // The pending changes: a value means "set", none means "remove".
  using Changes = collections::BTreeMap<ffi::OsString, Option<ffi::OsString>, OsStrOrd>;

  CommandEnv() = default;
  CommandEnv(CommandEnv&&) noexcept = default;
  CommandEnv& operator=(CommandEnv&&) noexcept = default;

  // Sets `key` to `value` in the child (replacing an earlier change of it).
  void set(ffi::OsStr key, ffi::OsStr value);
  // Removes `key` from the child's environment: after `clear` it just forgets the
  // pending change, otherwise it records the removal.
  void remove(ffi::OsStr key);
  // The child starts from an empty environment; earlier changes are forgotten.
  void clear();

  // Whether the child's PATH may differ from this process's (PATH was named in a
  // change, or the environment was cleared).
  bool have_changed_path() const { return saw_path_ || clear_; }
  bool is_cleared() const { return clear_; }
  const Changes& changes() const { return vars_; }

  // None when the child simply inherits this environment. Otherwise the child's
  // whole environment: unless cleared, a snapshot of this process's (a later
  // duplicate name replacing an earlier one), with the changes applied in name order.
  Option<EnvMap> capture_if_changed() const;

 private:
  void note_path(ffi::OsStr key);

  bool clear_ = false;
  bool saw_path_ = false;
  Changes vars_;
};

}  // namespace zorv::sys::unix_::process
