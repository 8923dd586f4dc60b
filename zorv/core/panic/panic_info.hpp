// `panic::PanicInfo`: what a panic hook is told: the payload, the formatted message
// (present for formatted panics) and the location.
#pragma once

#include "zorv/core/any.hpp"
#include "zorv/core/fmt/formatter.hpp"

namespace zorv::panic {

// The placeholder payload of a panic whose real payload is not attached yet.
struct EmptyPayload {};

class ZORV_API PanicInfo {
 public:
  PanicInfo(const fmt::Arguments* message, const Location* location)
      : payload_(any::AnyRef::of(EMPTY)), message_(message), location_(location) {}

  any::AnyRef payload() const { return payload_; }
  void set_payload(any::AnyRef p) { payload_ = p; }
  const fmt::Arguments* message() const { return message_; }
  const Location* location() const { return location_; }

  // "panicked at 'message', file:line:col" (the quoted part only when a message or
  // a string payload exists).
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // PanicInfo { payload: Any { .. }, message: Some(text) or None, location: Location { .. } }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  static constexpr EmptyPayload EMPTY{};
  any::AnyRef payload_;
  const fmt::Arguments* message_;
  const Location* location_;
};

}  // namespace zorv::panic

// The upper layer's panic handler: every panic of the low layer ends here.
extern "C" [[noreturn]] ZORV_API void zorv_begin_unwind(const zorv::panic::PanicInfo* info);
