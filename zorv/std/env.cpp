/*
 * Serves the process's arguments, environment variables, directories and search-path pieces on top
 * of the calls in sys::unix_. Arguments and variable listings are taken as whole snapshots in an
 * owned vector, and the iterators then move items out while an index marks what is left. The text
 * iterators wrap the OS-string ones and check UTF-8 only as an item is taken, so a bad item panics
 * at that step and not when the iterator is made. Failed variable reads and writes panic, while
 * current_dir, set_current_dir and current_exe return their errors.
 */
#include "zorv/std/env.hpp"

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/std/io/traits.hpp"
#include "zorv/std/sys/unix/args.hpp"
#include "zorv/std/sys/unix/os.hpp"

namespace zorv::env {

namespace {
// An argument as text without copying; panics as an unwrap of the conversion's
// error (the argument itself) when it is not UTF-8.
Option<String> into_text(Option<ffi::OsString>&& arg, const panic::Location& loc) {
  if (arg.is_none()) return None;
  zorv::Result<String, ffi::OsString> text = std::move(*arg).into_string();
  if (text.is_err())
    result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &text.error(),
                          fmt::debug_fn_of<ffi::OsString>(), loc);
  return Some(std::move(text.value()));
}
}  // namespace

Option<ffi::OsString> ArgsOs::next() {
  // The two ends share one range, so next and next_back can be mixed and no argument is handed out
  // twice.
  if (front_ == back_) return None;
  return Some(std::move(inner_[front_++]));
}

Option<ffi::OsString> ArgsOs::next_back() {
  if (front_ == back_) return None;
  // back_ is one past the last remaining argument, so it drops first: with front_ 0 and back_ 3
  // this takes inner_[2] and leaves back_ at 2.
  return Some(std::move(inner_[--back_]));
}

fmt::Result ArgsOs::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ArgsOs").field("inner", as_slice()).finish();
}

// The argument leaves inner_ before its text is checked, so one that panics here is already
// consumed.
Option<String> Args::next() { return into_text(inner_.next(), panic::Location::caller()); }

Option<String> Args::next_back() { return into_text(inner_.next_back(), panic::Location::caller()); }

fmt::Result Args::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Args").field("inner", inner_.as_slice()).finish();
}

Args args() { return Args(args_os()); }

ArgsOs args_os() { return ArgsOs(sys::unix_::args::snapshot()); }

// ---- environment variables -------------------------------------------------------

namespace os = sys::unix_::os;
using ffi::OsStr;
using ffi::OsString;

Str VarError::description() const {
  return is_not_present() ? Str("environment variable not found") : Str("environment variable was not valid unicode");
}

fmt::Result VarError::fmt_display(fmt::Formatter& f) const {
  if (is_not_present()) return f.write_str("environment variable not found");
  return zorv::write(f, "environment variable was not valid unicode: {:?}", *value_);
}

fmt::Result VarError::fmt_debug(fmt::Formatter& f) const {
  if (is_not_present()) return f.write_str("NotPresent");
  return f.debug_tuple("NotUnicode").field(*value_).finish();
}

Option<OsString> _var_os(OsStr key) {
  io::Result<Option<OsString>> r = os::getenv(key);
  // The panic comes after the lock was released (getenv holds it only inside).
  if (r.is_err()) ZORV_PANIC("failed to get environment variable `{:?}`: {}", key, r.error());
  return std::move(r.value());
}

zorv::Result<String, VarError> _var(OsStr key) {
  // A failed lookup panics inside _var_os, so none here means only that the variable is unset.
  Option<OsString> v = _var_os(key);
  if (v.is_none()) return Err(VarError::not_present());
  // The value's own block becomes the string; the check ORs the bytes a word at a
  // time and runs the full validator only when a byte is not ASCII.
  Vec<u8> bytes = std::move(*v).into_vec();
  // This check is what permits the unchecked conversion below. The bytes are moved into the error
  // only on the failing path, so the success path still owns them.
  if (!io::internal::is_utf8(bytes.data(), bytes.len())) return Err(VarError::not_unicode(OsString::from_vec(std::move(bytes))));
  return Ok(String::from_utf8_unchecked(std::move(bytes)));
}

void _set_var(OsStr key, OsStr value) {
  io::Result<Unit> r = os::setenv(key, value);
  if (r.is_err()) ZORV_PANIC("failed to set environment variable `{:?}` to `{:?}`: {}", key, value, r.error());
}

void _remove_var(OsStr key) {
  io::Result<Unit> r = os::unsetenv(key);
  if (r.is_err()) ZORV_PANIC("failed to remove environment variable `{:?}`: {}", key, r.error());
}

Option<VarsOs::Item> VarsOs::next() {
  if (pos_ == inner_.len()) return None;
  return Some(std::move(inner_[pos_++]));
}

VarsOs vars_os() {
  Vec<os::EnvPair> snapshot = os::env();
  Vec<VarsOs::Item> pairs = Vec<VarsOs::Item>::with_capacity(snapshot.len());
  for (os::EnvPair& kv : snapshot) pairs.push(VarsOs::Item(std::move(kv.name), std::move(kv.value)));
  return VarsOs(std::move(pairs));
}

Option<Vars::Item> Vars::next() {
  Option<VarsOs::Item> kv = inner_.next();
  if (kv.is_none()) return None;
  const panic::Location loc = panic::Location::caller();
  // The name is converted before the value, so when both are invalid the panic shows the name.
  Option<String> name = into_text(Some(std::move(kv->first)), loc);
  Option<String> value = into_text(Some(std::move(kv->second)), loc);
  return Some(Item(std::move(*name), std::move(*value)));
}

Vars vars() { return Vars(vars_os()); }

// ---- directories and the executable -------------------------------------------

io::Result<path::PathBuf> current_dir() { return os::getcwd().map([](OsString&& s) { return path::PathBuf(std::move(s)); }); }

io::Result<Unit> set_current_dir(path::Path p) { return os::chdir(p.as_os_str()); }

Option<path::PathBuf> home_dir() {
  Option<OsString> h = os::home_dir();
  if (h.is_none()) return None;
  return Some(path::PathBuf(std::move(*h)));
}

path::PathBuf temp_dir() { return path::PathBuf(os::temp_dir()); }

io::Result<path::PathBuf> current_exe() {
  return os::current_exe().map([](OsString&& s) { return path::PathBuf(std::move(s)); });
}

// ---- search paths ---------------------------------------------------------------

SplitPaths _split_paths(OsStr text) { return SplitPaths(text.to_os_string()); }

Option<path::PathBuf> SplitPaths::next() {
  if (done_) return None;
  const Slice<const u8> all = text_.as_bytes();
  // For "a::b" the calls give [0,1) "a", [2,2) "" and [3,4) "b", with pos_ going 0, 2, 3, 5.
  usize end = pos_;
  while (end < all.len() && all[end] != PATH_SEPARATOR) ++end;
  path::PathBuf piece(OsStr(all.data() + pos_, end - pos_).to_os_string());
  // The end needs its own flag because pos_ equal to the length can still owe a piece: "a:" leaves
  // pos_ at 2, and the next call must return the empty last path.
  if (end == all.len()) done_ = true;
  pos_ = end + 1;
  return Some(std::move(piece));
}

}  // namespace zorv::env
