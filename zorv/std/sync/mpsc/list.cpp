#include "zorv/std/sync/mpsc/list.hpp"

#include "zorv/std/sync/mpsc/blocking.hpp"

namespace zorv::sync::mpsc::list::internal {

void ChannelBase::notify_slow() {
  usize word = to_wake.exchange(0, std::memory_order_seq_cst);
  if (word != 0) blocking::SignalToken::from_raw(word).signal();
}

bool ChannelBase::wait_ready(const time::Instant* deadline) {
  Backoff backoff;
  while (!backoff.is_completed()) {
    if (ready()) return true;
    backoff.snooze();
  }
  if (deadline != nullptr && time::Instant::now() >= *deadline) return ready();
  auto [wait, signal] = blocking::tokens();
  to_wake.store(std::move(signal).into_raw(), std::memory_order_seq_cst);
  // Re-check after publishing the token: a sender that reserved before it was
  // visible did not see it.
  if (ready()) {
    // Take the token back; when a sender got to it first, its signal arrives as a
    // spurious unpark of this thread, which parks only in loops that re-check.
    usize word = to_wake.exchange(0, std::memory_order_seq_cst);
    if (word != 0) (void)blocking::SignalToken::from_raw(word);
    return true;
  }
  if (deadline == nullptr) {
    std::move(wait).wait();
    return true;
  }
  if (std::move(wait).wait_max_until(*deadline)) return true;
  usize word = to_wake.exchange(0, std::memory_order_seq_cst);
  if (word != 0) (void)blocking::SignalToken::from_raw(word);
  return ready();
}

bool ChannelBase::disconnect_senders() {
  if ((tail.fetch_or(MARK, std::memory_order_seq_cst) & MARK) != 0) return false;
  notify_slow();
  return true;
}

}  // namespace zorv::sync::mpsc::list::internal
