#include "zorv/std/io/error.hpp"

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys/unix/os.hpp"

namespace zorv::io {

namespace {
struct KindText {
  Str name;
  Str description;
};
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
static_assert(sizeof(KINDS) / sizeof(KINDS[0]) == usize(ErrorKind::UnexpectedEof) + 1);
}  // namespace

Str kind_description(ErrorKind kind) { return KINDS[usize(kind)].description; }
Str kind_name(ErrorKind kind) { return KINDS[usize(kind)].name; }

// The heap record of a "Custom" error.
struct Error::Custom {
  ErrorKind kind;
  error::BoxError error;
};

Error Error::custom(ErrorKind kind, error::BoxError&& error) {
  return Error(Box<Custom>(Custom{kind, std::move(error)}).into_raw());
}

void Error::drop_custom() { (void)Box<Custom>::from_raw(custom_); }

Error Error::last_os_error() { return from_raw_os_error(sys::unix_::os::errno_()); }

Error Error::interior_nul() { return Error(ErrorKind::InvalidInput, "data provided contains a nul byte"); }

ErrorKind Error::kind() const {
  switch (tag_) {
    case Tag::Os: return sys::unix_::decode_error_kind(code_);
    case Tag::Simple: return kind_;
    case Tag::Custom: return custom_->kind;
  }
  __builtin_unreachable();
}

const error::BoxError* Error::get_ref() const { return tag_ == Tag::Custom ? &custom_->error : nullptr; }
error::BoxError* Error::get_mut() { return tag_ == Tag::Custom ? &custom_->error : nullptr; }

Option<error::BoxError> Error::into_inner() && {
  if (tag_ != Tag::Custom) return None;
  Box<Custom> record = Box<Custom>::from_raw(custom_);
  forget();
  return Some(std::move(record->error));
}

Str Error::description() const {
  if (tag_ == Tag::Custom) return custom_->error.description();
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
      String detail = sys::unix_::os::error_string(code_);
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
      ErrorKind kind = sys::unix_::decode_error_kind(code_);
      String message = sys::unix_::os::error_string(code_);
      return f.debug_struct("Os").field("code", code_).field("kind", kind).field("message", message).finish();
    }
    case Tag::Simple: return f.debug_tuple("Kind").field(kind_).finish();
    case Tag::Custom:
      return f.debug_struct("Custom").field("kind", custom_->kind).field("error", custom_->error).finish();
  }
  __builtin_unreachable();
}

}  // namespace zorv::io
