/*
 * Records edits to a child's environment in one sorted map and replays them on demand, over a
 * snapshot of this process's environment or over nothing after a clear. The snapshot is taken only
 * at capture, so later edits to the process environment still count.
 */
#include "zorv/std/sys/unix/process/command_env.hpp"

#include <cstring>

#include "zorv/std/sys/unix/os.hpp"

namespace zorv::sys::unix_::process {

using ffi::OsStr;
using ffi::OsString;

std::strong_ordering OsStrOrd::operator()(OsStr a, OsStr b) const {
  const usize n = a.len() < b.len() ? a.len() : b.len();
  // "AB" against "ABC" compares 2 equal bytes, then the lengths 2 and 3 give less.
  const int c = n == 0 ? 0 : std::memcmp(a.as_bytes().data(), b.as_bytes().data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.len() <=> b.len();
}

void CommandEnv::note_path(OsStr key) {
  if (!saw_path_ && key == OsStr::from_str("PATH")) saw_path_ = true;
}

void CommandEnv::set(OsStr key, OsStr value) {
  note_path(key);
  vars_.insert(key.to_os_string(), Some(value.to_os_string()));
}

void CommandEnv::remove(OsStr key) {
  note_path(key);
  if (clear_) {
    (void)vars_.remove(key.to_os_string());
  } else {
    // The empty value must stay in the map: capture uses it to delete the inherited name.
    vars_.insert(key.to_os_string(), Option<OsString>(None));
  }
}

void CommandEnv::clear() {
  clear_ = true;
  vars_.clear();
}

Option<EnvMap> CommandEnv::capture_if_changed() const {
  if (!clear_ && vars_.is_empty()) return None;
  EnvMap result;
  if (!clear_) {
    for (os::EnvPair& kv : os::env()) result.insert(std::move(kv.name), std::move(kv.value));
  }
  for (auto [k, v] : vars_) {
    if (v.is_some()) {
      result.insert(k.clone(), v->clone());
    } else {
      (void)result.remove(k);
    }
  }
  return Some(std::move(result));
}

}  // namespace zorv::sys::unix_::process
