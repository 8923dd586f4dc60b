/*
 * Builds, inspects, formats and frees an error held as a tagged union, where the tag says whether
 * the error number, the bare kind or the heap record pointer is live. A number is kept as it is
 * and turned into a kind or a message only when asked for, while kinds index one static table of
 * texts. The heap record is released from its Box when a custom error is made, and is later taken
 * back either by dropping the error or by extracting the inner one, never by both.
 */
#include "zorv/std/io/error.hpp"

#include <cerrno>
#include <cstring>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/str/validations.hpp"

// The POSIX variant of strerror_r: returns 0 or an error number and always writes
// into the buffer given (the GNU variant may return a static string instead).
extern "C" int __xpg_strerror_r(int errnum, char* buf, size_t buflen);

namespace zorv::io {

namespace {
struct KindText {
  Str name;
  Str description;
};
// Indexed by the numeric value of ErrorKind, so the entries must stand in the enum's order.
constexpr KindText KINDS[] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"Interrupted", "operation interrupted"},
    {"Other", "other os error"},
    {"UnexpectedEof", "unexpected end of file"},
};
// Catches a missing or extra entry as long as UnexpectedEof stays the last kind; two swapped
// entries still pass.
static_assert(sizeof(KINDS) / sizeof(KINDS[0]) == usize(ErrorKind::UnexpectedEof) + 1);
}  // namespace

namespace internal {

ErrorKind os_error_kind(i32 code) {
  switch (code) {
    case ECONNREFUSED: return ErrorKind::ConnectionRefused;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case EPERM:
    case EACCES: return ErrorKind::PermissionDenied;
    case EPIPE: return ErrorKind::BrokenPipe;
    case ENOTCONN: return ErrorKind::NotConnected;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case EADDRINUSE: return ErrorKind::AddrInUse;
    case ENOENT: return ErrorKind::NotFound;
    case EINTR: return ErrorKind::Interrupted;
    case EINVAL: return ErrorKind::InvalidInput;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EAGAIN: return ErrorKind::WouldBlock;  // EWOULDBLOCK is the same number
    default: return ErrorKind::Other;
  }
}

String os_error_string(i32 code) {
  char buf[128];
  std::memset(buf, 0, sizeof buf);
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) panicking::panic("strerror_r failure", panic::Location::caller());
  usize len = std::strlen(buf);
  // The C library's text depends on the locale, so it is checked as UTF-8 before a Str is made
  // over it.
  str::validations::run_utf8_validation(reinterpret_cast<const u8*>(buf), len).unwrap();
  return String::from(Str(buf, len));
}

}  // namespace internal

Str kind_description(ErrorKind kind) { return KINDS[usize(kind)].description; }
Str kind_name(ErrorKind kind) { return KINDS[usize(kind)].name; }

// The heap record of a "Custom" error.
struct Error::Custom {
  // Kept in the record because the union has room only for the pointer.
  ErrorKind kind;
  error::BoxError error;
};

Error Error::custom(ErrorKind kind, error::BoxError&& error) {
  return Error(Box<Custom>(Custom{kind, std::move(error)}).into_raw());
}

// The rebuilt Box is a temporary, so the record dies at the end of this statement. The tag still
// says Custom afterwards; the caller must overwrite the error or be destroying it.
void Error::drop_custom() { (void)Box<Custom>::from_raw(custom_); }

Error Error::last_os_error() { return from_raw_os_error(errno); }

Error Error::interior_nul() { return Error(ErrorKind::InvalidInput, "data provided contains a nul byte"); }

ErrorKind Error::kind() const {
  switch (tag_) {
    case Tag::Os: return internal::os_error_kind(code_);
    case Tag::Simple: return kind_;
    case Tag::Custom: return custom_->kind;
  }
  // The switch covers all three tags; a tag added without a case here would make this point
  // reachable, which is undefined behaviour.
  __builtin_unreachable();
}

const error::BoxError* Error::get_ref() const { return tag_ == Tag::Custom ? &custom_->error : nullptr; }
error::BoxError* Error::get_mut() { return tag_ == Tag::Custom ? &custom_->error : nullptr; }

Option<error::BoxError> Error::into_inner() && {
  if (tag_ != Tag::Custom) return None;
  Box<Custom> record = Box<Custom>::from_raw(custom_);
  // Retags the error as Simple so that its destructor leaves the record alone; the local Box frees
  // it on return, after the inner error has been moved out.
  forget();
  return Some(std::move(record->error));
}

Str Error::description() const {
  if (tag_ == Tag::Custom) return custom_->error.description();
  // For an OS error this is the fixed text of its kind, not the C library's message: ENOENT gives
  // "entity not found".
  return kind_description(kind());
}

Option<error::DynError> Error::source() const {
  if (tag_ == Tag::Custom) return custom_->error.source();
  return None;
}

Option<error::DynError> Error::cause() const {
  if (tag_ == Tag::Custom) return custom_->error.cause();
  return None;
}

fmt::Result Error::fmt_display(fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Os: {
      String detail = internal::os_error_string(code_);
      return zorv::write(f, "{} (os error {})", detail, code_);
    }
    case Tag::Simple: return f.write_str(kind_description(kind_));
    case Tag::Custom: return custom_->error.fmt_display(f);
  }
  __builtin_unreachable();
}

fmt::Result Error::fmt_debug(fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Os: {
      // Derived from the number, so a number without a mapping shows kind Other beside its own
      // message.
      ErrorKind kind = internal::os_error_kind(code_);
      String message = internal::os_error_string(code_);
      return f.debug_struct("Os").field("code", code_).field("kind", kind).field("message", message).finish();
    }
    case Tag::Simple: return f.debug_tuple("Kind").field(kind_).finish();
    case Tag::Custom:
      return f.debug_struct("Custom").field("kind", custom_->kind).field("error", custom_->error).finish();
  }
  __builtin_unreachable();
}

}  // namespace zorv::io
