// The process environment: the program's arguments, the environment variables, the
// current, home and temporary directories, the running executable, search-path lists
// and the names of the target (`env::consts`).
//
// The program's command-line arguments.
//
//   for (const zorv::String& arg : zorv::env::args()) zorv::println("{}", arg);
//   zorv::env::ArgsOs raw = zorv::env::args_os();   // the bytes as they are
//
// Each call takes a snapshot of the arguments (the first one is usually the program
// name). The iterators hand the arguments out from the front (`next`) or the back
// (`next_back`); `len()` is the number left and `size_hint()` is exact. `Args`
// yields text and panics on an argument that is not valid UTF-8 with
// "called `Result::unwrap()` on an `Err` value: " and the argument's Debug form;
// `ArgsOs` yields the bytes unchanged. After the shutdown cleanup (once main has
// returned, or in `process::exit`) the snapshot is empty.
//
// Debug: `Args { inner: ["prog", "x"] }` and `ArgsOs { inner: [...] }` list the
// arguments not handed out yet.
//
// Environment variables. Names and values are OS strings (any bytes but NUL); every
// function takes any string-like name (`Str`, `String`, `OsStr`, `OsString`, a C
// string, `Path`).
//
//   zorv::env::set_var("GREETING", "hello");
//   zorv::Result<zorv::String, zorv::env::VarError> v = zorv::env::var("GREETING");
//   if (zorv::Option<zorv::ffi::OsString> raw = zorv::env::var_os("HOME")) ...
//   for (auto& [name, value] : zorv::env::vars()) zorv::println("{}={}", name, value);
//
// Every read and change takes the process-wide environment lock, and so does the
// creation of a child process, so threads that set variables while others read them
// or spawn children are safe with one another (not with code that calls the C
// library's getenv/setenv directly). `set_var`, `remove_var` and `var_os` panic
// rather than fail: "failed to set environment variable `{name:?}` to `{value:?}`: "
// and the error, "failed to remove environment variable `{name:?}`: " and the error,
// "failed to get environment variable `{name:?}`: " and the error. A NUL byte in a
// name or value gives the error "data provided contains a nul byte"; an empty name or
// one holding '=' is refused by the C library with OS error 22.
//
// Directories: `current_dir()` / `set_current_dir(p)`, `home_dir()` (HOME, else the
// password database), `temp_dir()` (TMPDIR, else "/tmp"), `current_exe()`.
// Search paths: `split_paths("a::b")` gives "a", "", "b"; `join_paths(list)` joins
// with ':' and fails with `JoinPathsError` ("path segment contains separator `:`")
// when a path holds one.
#pragma once

#include <concepts>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/path.hpp"

namespace zorv::env {

namespace internal {
// Range-for over anything with `Option<Item> next()`.
template <class Source, class Item>
class NextIterator {
 public:
  struct Sentinel {};
  explicit NextIterator(Source* src) : src_(src), cur_(src->next()) {}
  Item& operator*() { return *cur_; }
  NextIterator& operator++() {
    cur_ = src_->next();
    return *this;
  }
  friend bool operator==(const NextIterator& it, Sentinel) { return it.cur_.is_none(); }

 private:
  Source* src_;
  Option<Item> cur_;
};
}  // namespace internal

class ZORV_API ArgsOs {
 public:
  using Iterator = internal::NextIterator<ArgsOs, ffi::OsString>;

  // A moved-from iterator is empty.
  ArgsOs(ArgsOs&& o) noexcept : inner_(std::move(o.inner_)), front_(o.front_), back_(o.back_) {
    o.front_ = o.back_ = 0;
  }
  ArgsOs& operator=(ArgsOs&& o) noexcept {
    if (this != &o) {
      inner_ = std::move(o.inner_);
      front_ = o.front_;
      back_ = o.back_;
      o.front_ = o.back_ = 0;
    }
    return *this;
  }

  Option<ffi::OsString> next();
  Option<ffi::OsString> next_back();
  usize len() const { return back_ - front_; }
  bool is_empty() const { return front_ == back_; }
  // (remaining, Some(remaining)).
  std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
  // The arguments not handed out yet.
  Slice<const ffi::OsString> as_slice() const { return {inner_.data() + front_, len()}; }

  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend ArgsOs args_os();
  explicit ArgsOs(Vec<ffi::OsString>&& v) : inner_(std::move(v)), front_(0), back_(inner_.len()) {}

  Vec<ffi::OsString> inner_;
  // The arguments still to come are inner_[front_, back_); the others were moved out.
  usize front_;
  usize back_;
};

class ZORV_API Args {
 public:
  using Iterator = internal::NextIterator<Args, String>;

  // The next argument as text; panics if it is not valid UTF-8.
  Option<String> next();
  Option<String> next_back();
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  std::pair<usize, Option<usize>> size_hint() const { return inner_.size_hint(); }

  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend Args args();
  explicit Args(ArgsOs&& inner) : inner_(std::move(inner)) {}
  ArgsOs inner_;
};

// A snapshot of the arguments as text.
ZORV_API Args args();
// A snapshot of the arguments as OS strings.
ZORV_API ArgsOs args_os();

// ---- environment variables -------------------------------------------------------

namespace internal {
// The OS-string view of a string-like argument.
inline ffi::OsStr to_os_str(ffi::OsStr s) { return s; }
inline ffi::OsStr to_os_str(const ffi::OsString& s) { return s.as_os_str(); }
inline ffi::OsStr to_os_str(Str s) { return ffi::OsStr::from_str(s); }
inline ffi::OsStr to_os_str(const String& s) { return ffi::OsStr::from_str(s.as_str()); }
inline ffi::OsStr to_os_str(const char* s) { return ffi::OsStr::from_str(Str(s)); }
inline ffi::OsStr to_os_str(std::string_view s) { return ffi::OsStr::from_str(Str(s)); }
inline ffi::OsStr to_os_str(path::Path p) { return p.as_os_str(); }
inline ffi::OsStr to_os_str(const path::PathBuf& p) { return p.as_os_str(); }
// Any other contiguous run of `char` (std::string, for one).
template <class T>
  requires requires(const T& t) {
    { t.data() } -> std::convertible_to<const char*>;
    { t.size() } -> std::convertible_to<usize>;
  }
inline ffi::OsStr to_os_str(const T& s) {
  return ffi::OsStr::from_str(Str(s.data(), usize(s.size())));
}
template <class T>
concept AsOsStr = requires(const T& t) { internal::to_os_str(t); };
}  // namespace internal

// Why `var` gave no text: the variable is not set, or its value (kept here) is not
// valid UTF-8. Display "environment variable not found" / "environment variable was
// not valid unicode: {value:?}"; Debug NotPresent / NotUnicode("a\xFF").
class ZORV_API VarError {
 public:
  static VarError not_present() { return VarError(None); }
  static VarError not_unicode(ffi::OsString&& value) { return VarError(Some(std::move(value))); }
  VarError(VarError&&) noexcept = default;
  VarError& operator=(VarError&&) noexcept = default;

  bool is_not_present() const { return value_.is_none(); }
  bool is_not_unicode() const { return value_.is_some(); }
  // The raw value of NotUnicode.
  const Option<ffi::OsString>& value() const { return value_; }
  Str description() const;
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const VarError& a, const VarError& b) {
    if (a.value_.is_none() || b.value_.is_none()) return a.value_.is_none() == b.value_.is_none();
    return *a.value_ == *b.value_;
  }

 private:
  explicit VarError(Option<ffi::OsString>&& v) : value_(std::move(v)) {}
  Option<ffi::OsString> value_;
};

// The value of `key`, or none when it is not set (a variable set to "" is present).
// Panics with "failed to get environment variable `{key:?}`: " and the error when
// `key` holds a NUL byte.
ZORV_API Option<ffi::OsString> _var_os(ffi::OsStr key);
template <internal::AsOsStr K>
Option<ffi::OsString> var_os(const K& key) {
  return _var_os(internal::to_os_str(key));
}
// The value of `key` as text: NotPresent when unset, NotUnicode(value) when its bytes
// are not UTF-8. Panics as `var_os`.
ZORV_API zorv::Result<String, VarError> _var(ffi::OsStr key);
template <internal::AsOsStr K>
zorv::Result<String, VarError> var(const K& key) {
  return _var(internal::to_os_str(key));
}
// Sets `key` to `value` for this process and the children it creates later.
// Panics (see above) on a NUL byte, an empty name or a name holding '='.
ZORV_API void _set_var(ffi::OsStr key, ffi::OsStr value);
template <internal::AsOsStr K, internal::AsOsStr V>
void set_var(const K& key, const V& value) {
  _set_var(internal::to_os_str(key), internal::to_os_str(value));
}
// Removes `key` (nothing happens when it is not set). Panics (see above) as
// `set_var` does.
ZORV_API void _remove_var(ffi::OsStr key);
template <internal::AsOsStr K>
void remove_var(const K& key) {
  _remove_var(internal::to_os_str(key));
}

// A snapshot of all variables as (name, value) pairs of OS strings, in the order of
// the process environment; later changes do not affect it. Entries without a name
// are left out. `len()` and `size_hint()` are exact. Debug: VarsOs { .. }.
class ZORV_API VarsOs {
 public:
  using Item = std::pair<ffi::OsString, ffi::OsString>;
  using Iterator = internal::NextIterator<VarsOs, Item>;
  VarsOs(VarsOs&&) noexcept = default;
  VarsOs& operator=(VarsOs&&) noexcept = default;

  Option<Item> next();
  usize len() const { return inner_.len() - pos_; }
  bool is_empty() const { return len() == 0; }
  std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("VarsOs { .. }"); }

 private:
  friend VarsOs vars_os();
  explicit VarsOs(Vec<std::pair<ffi::OsString, ffi::OsString>>&& v) : inner_(std::move(v)) {}
  Vec<std::pair<ffi::OsString, ffi::OsString>> inner_;
  usize pos_ = 0;
};

// As `VarsOs`, each pair as text when taken; a name or value that is not valid UTF-8
// panics with "called `Result::unwrap()` on an `Err` value: " and its Debug form.
// Debug: Vars { .. }.
class ZORV_API Vars {
 public:
  using Item = std::pair<String, String>;
  using Iterator = internal::NextIterator<Vars, Item>;

  Option<Item> next();
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  std::pair<usize, Option<usize>> size_hint() const { return inner_.size_hint(); }
  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Vars { .. }"); }

 private:
  friend Vars vars();
  explicit Vars(VarsOs&& inner) : inner_(std::move(inner)) {}
  VarsOs inner_;
};

ZORV_API VarsOs vars_os();
ZORV_API Vars vars();

// ---- directories and the executable -------------------------------------------

// The current working directory (getcwd; any length).
ZORV_API io::Result<path::PathBuf> current_dir();
// chdir(path); a NUL byte in the path is the error "data provided contains a nul
// byte".
ZORV_API io::Result<Unit> set_current_dir(path::Path path);
// HOME when it is set (even to ""), else the home directory of this user's entry in
// the password database; none when there is neither.
ZORV_API Option<path::PathBuf> home_dir();
// TMPDIR when it is set (even to ""), else "/tmp". The directory is not checked.
ZORV_API path::PathBuf temp_dir();
// The path of the running executable (the link /proc/self/exe). Without /proc the
// error is kind Other, "no /proc/self/exe available. Is /proc mounted?".
ZORV_API io::Result<path::PathBuf> current_exe();

// ---- search paths ---------------------------------------------------------------

// The pieces of a ':'-separated list, each a path; empty pieces included ("" gives
// one empty path, ":" two). The iterator owns a copy of the text.
// Debug: SplitPaths { .. }.
class ZORV_API SplitPaths {
 public:
  using Iterator = internal::NextIterator<SplitPaths, path::PathBuf>;
  Option<path::PathBuf> next();
  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("SplitPaths { .. }"); }

 private:
  friend SplitPaths _split_paths(ffi::OsStr text);
  explicit SplitPaths(ffi::OsString&& text) : text_(std::move(text)) {}
  ffi::OsString text_;
  usize pos_ = 0;
  bool done_ = false;
};
ZORV_API SplitPaths _split_paths(ffi::OsStr text);
template <internal::AsOsStr T>
SplitPaths split_paths(const T& text) {
  return _split_paths(internal::to_os_str(text));
}

// A path given to `join_paths` held the separator. Display "path segment contains
// separator `:`", description "failed to join paths", Debug JoinPathsError.
class ZORV_API JoinPathsError {
 public:
  Str description() const { return "failed to join paths"; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.write_str("path segment contains separator `:`"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("JoinPathsError"); }
  friend bool operator==(JoinPathsError, JoinPathsError) { return true; }
};

// The separator of search-path lists.
inline constexpr u8 PATH_SEPARATOR = ':';

// The paths of any range (or initializer list) of string-like items joined with ':',
// e.g. for a child's PATH. A path that holds ':' makes the whole join fail.
template <class Range>
  requires requires(const Range& r) {
    internal::to_os_str(*std::begin(r));
    std::end(r);
  }
zorv::Result<ffi::OsString, JoinPathsError> join_paths(const Range& paths) {
  ffi::OsString joined;
  bool first = true;
  for (const auto& p : paths) {
    const ffi::OsStr s = internal::to_os_str(p);
    for (u8 b : s.as_bytes())
      if (b == PATH_SEPARATOR) return Err(JoinPathsError());
    if (!first) joined.push(ffi::OsStr::from_str(":"));
    joined.push(s);
    first = false;
  }
  return Ok(std::move(joined));
}
template <internal::AsOsStr T>
zorv::Result<ffi::OsString, JoinPathsError> join_paths(std::initializer_list<T> paths) {
  return join_paths<std::initializer_list<T>>(paths);
}

// The names of the target this library is built for.
namespace consts {
inline constexpr Str ARCH = "x86_64";
inline constexpr Str FAMILY = "unix";
inline constexpr Str OS = "linux";
inline constexpr Str DLL_PREFIX = "lib";
inline constexpr Str DLL_SUFFIX = ".so";
inline constexpr Str DLL_EXTENSION = "so";
inline constexpr Str EXE_SUFFIX = "";
inline constexpr Str EXE_EXTENSION = "";
}  // namespace consts

}  // namespace zorv::env
