#include "zorv/std/env.hpp"

#include "zorv/std/sys/unix/args.hpp"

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
  if (front_ == back_) return None;
  return Some(std::move(inner_[front_++]));
}

Option<ffi::OsString> ArgsOs::next_back() {
  if (front_ == back_) return None;
  return Some(std::move(inner_[--back_]));
}

fmt::Result ArgsOs::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("ArgsOs").field("inner", as_slice()).finish();
}

Option<String> Args::next() { return into_text(inner_.next(), panic::Location::caller()); }

Option<String> Args::next_back() { return into_text(inner_.next_back(), panic::Location::caller()); }

fmt::Result Args::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Args").field("inner", inner_.as_slice()).finish();
}

Args args() { return Args(args_os()); }

ArgsOs args_os() { return ArgsOs(sys::unix_::args::snapshot()); }

}  // namespace zorv::env
