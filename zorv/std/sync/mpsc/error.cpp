/*
 * Gives the channel error templates one shared copy of the two send-failure texts, and has
 * RecvError's description and Display read the same RECV_CLOSED constant.
 */
#include "zorv/std/sync/mpsc/error.hpp"

namespace zorv::sync::mpsc {

namespace internal {
const char SEND_CLOSED[] = "sending on a closed channel";
const char SEND_FULL[] = "sending on a full channel";
}  // namespace internal

Str RecvError::description() const { return internal::RECV_CLOSED; }
fmt::Result RecvError::fmt_display(fmt::Formatter& f) const { return f.pad(internal::RECV_CLOSED); }
fmt::Result RecvError::fmt_debug(fmt::Formatter& f) const { return f.write_str("RecvError"); }

}  // namespace zorv::sync::mpsc
