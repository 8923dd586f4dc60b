#include "zorv/std/error.hpp"

namespace zorv::error {
namespace {
// The error made from a message: Display and Debug are the string's own forms (the
// Debug form quoted and escaped, with no wrapper name), the description is the
// string, and there is no source.
struct StringError {
  String message;
  fmt::Result fmt_display(fmt::Formatter& f) const { return fmt::Display<String>::fmt(message, f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return fmt::Debug<String>::fmt(message, f); }
  Str description() const { return message.as_str(); }
};
}  // namespace

BoxError BoxError::from(String message) {
  return BoxError::from(StringError{std::move(message)});
}

}  // namespace zorv::error
