#include "zorv/std/sync/mpsc/error.hpp"

namespace zorv::sync::mpsc {

namespace {
constexpr Str RECV_CLOSED = "receiving on a closed channel";
constexpr Str RECV_EMPTY = "receiving on an empty channel";
constexpr Str RECV_TIMEOUT = "timed out waiting on channel";
constexpr Str RECV_TIMEOUT_CLOSED = "channel is empty and sending half is closed";
}  // namespace

namespace internal {
const char SEND_CLOSED[] = "sending on a closed channel";
const char SEND_FULL[] = "sending on a full channel";
}  // namespace internal

Str RecvError::description() const { return RECV_CLOSED; }
fmt::Result RecvError::fmt_display(fmt::Formatter& f) const { return f.pad(RECV_CLOSED); }
fmt::Result RecvError::fmt_debug(fmt::Formatter& f) const { return f.write_str("RecvError"); }

Str TryRecvError::description() const { return kind_ == Empty ? RECV_EMPTY : RECV_CLOSED; }
fmt::Result TryRecvError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
fmt::Result TryRecvError::fmt_debug(fmt::Formatter& f) const {
  return f.write_str(kind_ == Empty ? Str("Empty") : Str("Disconnected"));
}

Str RecvTimeoutError::description() const { return kind_ == Timeout ? RECV_TIMEOUT : RECV_TIMEOUT_CLOSED; }
fmt::Result RecvTimeoutError::fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
fmt::Result RecvTimeoutError::fmt_debug(fmt::Formatter& f) const {
  return f.write_str(kind_ == Timeout ? Str("Timeout") : Str("Disconnected"));
}

}  // namespace zorv::sync::mpsc
