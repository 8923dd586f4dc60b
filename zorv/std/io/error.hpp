// `io::Error`, the error value of every operating-system and input/output failure,
// its classification `io::ErrorKind`, and `io::Result<T>`.
//
//   zorv::io::Error::last_os_error()            errno of the calling thread ("Os")
//   zorv::io::Error::from_raw_os_error(2)       a given error number ("Os")
//   zorv::io::Error(zorv::io::ErrorKind::WriteZero)         a bare kind ("Simple")
//   zorv::io::Error(zorv::io::ErrorKind::Other, "bad header")  a boxed error ("Custom")
//
// An `io::Error` is two machine words: a one-byte tag and the error number, the kind
// or the address of a heap record holding the kind and a `error::BoxError`. It is
// movable, not copyable; destroying a custom error destroys the inner error and frees
// the record.
//
// Display: "Os" is the C library's message and " (os error N)"; "Simple" is the
// kind's description; "Custom" is the inner error's Display. Debug: Os { code: 2,
// kind: NotFound, message: "..." }, Kind(NotFound), Custom { kind: Other, error: ... }.
#pragma once

#include "zorv/std/error.hpp"

namespace zorv::io {

// The classification of an error; values in this order.
enum class ErrorKind : u8 {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  Interrupted,
  Other,
  UnexpectedEof,
};

// The kind's description, such as "entity not found" for NotFound.
ZORV_API Str kind_description(ErrorKind kind);
// The kind's name, such as "NotFound" (its Debug form).
ZORV_API Str kind_name(ErrorKind kind);

namespace internal {
// The kind of a C library error number (Linux, x86-64): ENOENT is NotFound, EPERM and
// EACCES PermissionDenied, ..., EINTR Interrupted; every other number is Other.
ErrorKind os_error_kind(i32 code);
// The C library's message for `code` (the POSIX strerror_r), as a new string. Panics
// with "strerror_r failure" if the C library reports a failure of its own.
String os_error_string(i32 code);
}  // namespace internal

class ZORV_API Error {
 public:
  // A bare kind ("Simple").
  Error(ErrorKind kind) : tag_(Tag::Simple), kind_(kind) {}
  // `error` (an error value, a `error::BoxError`, or a message string, which becomes
  // the string error) boxed under `kind` ("Custom"). Allocation failure aborts.
  template <class E>
  Error(ErrorKind kind, E&& error) : Error(custom(kind, error::BoxError::from(std::forward<E>(error)))) {}

  // The calling thread's errno; call it before anything else can change errno.
  static Error last_os_error();
  static Error from_raw_os_error(i32 code) { return Error(Tag::Os, code); }
  // What an interior NUL in a string handed to the C library becomes: kind
  // InvalidInput, message "data provided contains a nul byte".
  static Error interior_nul();

  Error(Error&& o) noexcept : tag_(o.tag_), word_(o.word_) { o.forget(); }
  Error& operator=(Error&& o) noexcept {
    if (this != &o) {
      drop();
      tag_ = o.tag_;
      word_ = o.word_;
      o.forget();
    }
    return *this;
  }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { drop(); }

  // The error number of an "Os" error.
  Option<i32> raw_os_error() const {
    if (tag_ == Tag::Os) return Some(code_);
    return None;
  }
  // "Os": the kind of the error number; "Simple": its kind; "Custom": the kind given.
  ErrorKind kind() const;
  // Whether this is an interruption (kind Interrupted), which a retrying loop retries.
  bool is_interrupted() const { return kind() == ErrorKind::Interrupted; }
  // The inner error of a "Custom" error, null otherwise.
  const error::BoxError* get_ref() const;
  error::BoxError* get_mut();
  // The inner error of a "Custom" error (the record is freed), none otherwise.
  Option<error::BoxError> into_inner() &&;

  // The error interface: "Os" and "Simple" describe their kind; "Custom" forwards to
  // the inner error (its source and cause, not the inner error itself).
  Str description() const;
  Option<error::DynError> source() const;
  Option<error::DynError> cause() const;

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  enum class Tag : u8 { Os = 0, Simple = 1, Custom = 2 };
  struct Custom;
  Error(Tag t, i32 code) : tag_(t), code_(code) {}
  explicit Error(Custom* c) : tag_(Tag::Custom), custom_(c) {}
  static Error custom(ErrorKind kind, error::BoxError&& error);
  void forget() {
    tag_ = Tag::Simple;
    kind_ = ErrorKind::Other;
  }
  void drop() {
    if (tag_ == Tag::Custom) drop_custom();
  }
  void drop_custom();

  Tag tag_;
  union {
    i32 code_;
    ErrorKind kind_;
    Custom* custom_;
    usize word_;
  };
};

static_assert(sizeof(Error) == 2 * sizeof(void*));

template <class T>
using Result = zorv::Result<T, Error>;

}  // namespace zorv::io

namespace zorv::fmt {
template <>
struct Debug<io::ErrorKind> {
  static Result fmt(io::ErrorKind k, Formatter& f) { return f.write_str(io::kind_name(k)); }
};
template <>
struct Display<io::ErrorKind> {
  static Result fmt(io::ErrorKind k, Formatter& f) { return f.pad(io::kind_description(k)); }
};
}  // namespace zorv::fmt
