// The low layer of the panic entry points: each builds its message record on the
// stack and hands it to `panic_fmt`, which the upper layer defines beside the handler
// (zorv/std/panicking.cpp), so that it raises the panic from its own frame.
#include "zorv/core/panicking.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/panic/panic_info.hpp"

namespace zorv {

namespace panicking {

// Turns failed checks into panics and renders panic records as text. The failure functions pair
// literal pieces with type-erased arguments, directly or through panic_at, and pass the record to
// panic_fmt with the caller's location. The records point at locals and parameters, which stay
// valid because the panic never returns to these frames. The formatting half prints a PanicInfo
// and its Location for Display and Debug.
void panic_bounds_check(usize index, usize len, const panic::Location& loc) {
  // The length goes first to match the placeholders: index 5 with length 3 gives "the len is 3 but
  // the index is 5".
  panic_at(loc, "index out of bounds: the len is {} but the index is {}", len, index);
}

void assert_failed(bool equal, const void* left, fmt::DebugFn left_fmt, const void* right,
                   fmt::DebugFn right_fmt, const fmt::Arguments* msg, const panic::Location& loc) {
  // `equal` only selects the operator shown; the comparison was already made by the caller.
  const Str head = equal ? "assertion failed: `(left == right)`\n  left: `"
                         : "assertion failed: `(left != right)`\n  left: `";
  // Pieces and arguments alternate, starting with a piece. Values 1 and 2 with the message "bad"
  // end in "left: `1`,\n right: `2`: bad"; without a message the last piece just closes the quote.
  const Str pieces[] = {head, "`,\n right: `", msg ? "`: " : "`"};
  const fmt::ArgumentV1 args[] = {
      {left, left_fmt},
      {right, right_fmt},
      {msg, &fmt::internal::erased<fmt::Display, fmt::Arguments>},
  };
  // With no message the slice stops at two arguments, so the entry holding the null msg is left
  // out.
  panic_fmt(fmt::Arguments::new_v1(pieces, Slice<const fmt::ArgumentV1>(args, msg ? 3 : 2)), loc);
}

void unreachable_display(const fmt::Arguments& message, const panic::Location& loc) {
  panic_at(loc, "internal error: entered unreachable code: {}", message);
}

}  // namespace panicking

namespace result {
void unwrap_failed(Str msg, const void* error, fmt::DebugFn error_fmt, const panic::Location& loc) {
  // The empty first piece lets the record open with an argument, giving "msg: error".
  const Str pieces[] = {"", ": "};
  const fmt::ArgumentV1 args[] = {
      {&msg, &fmt::internal::erased<fmt::Display, Str>},
      {error, error_fmt},
  };
  panicking::panic_fmt(fmt::Arguments::new_v1(pieces, args), loc);
}
}  // namespace result

namespace option {
// The message is an argument, not the format, so braces in it print as they are.
void expect_failed(Str msg, const panic::Location& loc) { panicking::panic_at(loc, "{}", msg); }
}  // namespace option

namespace panic {
fmt::Result PanicInfo::fmt_display(fmt::Formatter& f) const {
  ZORV_TRY(f.write_str("panicked at "));
  if (message_ != nullptr) {
    ZORV_TRY(f.write_char(U'\''));
    ZORV_TRY(fmt::write(f.buf(), *message_));
    ZORV_TRY(f.write_str("', "));
  } else if (const Str* s = payload_.downcast_ref<Str>()) {
    ZORV_TRY(f.write_char(U'\''));
    ZORV_TRY(f.write_str(*s));
    ZORV_TRY(f.write_str("', "));
  }
  return fmt::Display<Location>::fmt(*location_, f);
}

namespace {
// The payload is type-erased and has no Debug form to call, so a fixed text stands for it.
struct PayloadDebug {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Any { .. }"); }
};
struct MessageDebug {
  const fmt::Arguments* message;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    if (message == nullptr) return f.write_str("None");
    return f.debug_tuple("Some").field(*message).finish();
  }
};
}  // namespace

fmt::Result PanicInfo::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("PanicInfo")
      .field("payload", PayloadDebug{})
      .field("message", MessageDebug{message_})
      .field("location", *location_)
      .finish();
}
}  // namespace panic

namespace fmt {
Result Display<panic::Location>::fmt(const panic::Location& l, Formatter& f) {
  const Str pieces[] = {"", ":", ":"};
  // The accessors return by value, so these locals give the arguments addresses to point at.
  const Str file = l.file();
  const u32 line = l.line(), col = l.column();
  const ArgumentV1 args[] = {
      {&file, &internal::erased<Display, Str>},
      {&line, &internal::erased<Display, u32>},
      {&col, &internal::erased<Display, u32>},
  };
  return write(f.buf(), Arguments::new_v1(pieces, args));
}
Result Debug<panic::Location>::fmt(const panic::Location& l, Formatter& f) {
  return f.debug_struct("Location").field("file", l.file()).field("line", l.line()).field("col", l.column()).finish();
}
}  // namespace fmt

}  // namespace zorv
