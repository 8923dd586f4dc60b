// The errors of the channel operations.
//
//   RecvError            `recv` on an empty channel whose senders are all gone
//   TryRecvError         `try_recv`: Empty (nothing now) or Disconnected (nothing ever)
//   RecvTimeoutError     `recv_timeout`: Timeout or Disconnected
//   SendError<T>         `send` with the receiver gone; carries the message back
//   TrySendError<T>      `try_send`: Full or Disconnected; carries the message back
//
//   auto r = rx.try_recv();
//   if (r.is_err() && r.error() == zorv::sync::mpsc::TryRecvError::Empty) ...
//   auto s = tx.send(std::move(msg));
//   if (s.is_err()) msg = std::move(s.error()).into_inner();   // not lost
//
// All are error values (zorv/std/error.hpp): Display and `description()` give the
// same text, Debug the variant's name. A `RecvError` converts to the Disconnected
// variant of the other two, a `SendError` to `TrySendError::Disconnected`.
#pragma once

#include <utility>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/types.hpp"

namespace zorv::sync::mpsc {

// The channel is empty and every sender is gone. Display: "receiving on a closed
// channel"; Debug: "RecvError".
struct RecvError {
  friend constexpr bool operator==(RecvError, RecvError) = default;
  ZORV_API Str description() const;
  ZORV_API fmt::Result fmt_display(fmt::Formatter& f) const;
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;
};

namespace internal {
// TryRecvError and RecvTimeoutError: one byte, the variant `Variants::Kind`, which is
// 0 for "nothing arrived" (Empty, Timeout) or 1 for Disconnected; `Variants` also
// holds each variant's Display text and Debug name, indexed by the variant.
template <class Variants>
class RecvFailure : public Variants {
 public:
  using Kind = typename Variants::Kind;
  constexpr RecvFailure(Kind kind) : kind_(kind) {}
  constexpr RecvFailure(RecvError) : kind_(Variants::Disconnected) {}
  constexpr Kind kind() const { return kind_; }
  friend constexpr bool operator==(RecvFailure a, RecvFailure b) { return a.kind_ == b.kind_; }
  Str description() const { return Variants::DISPLAY[kind_]; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(Variants::DEBUG[kind_]); }

 private:
  Kind kind_;
};

inline constexpr Str RECV_CLOSED = "receiving on a closed channel";

struct TryRecvVariants {
  enum Kind : u8 { Empty = 0, Disconnected = 1 };
  static constexpr Str DISPLAY[] = {"receiving on an empty channel", RECV_CLOSED};
  static constexpr Str DEBUG[] = {"Empty", "Disconnected"};
};

struct RecvTimeoutVariants {
  enum Kind : u8 { Timeout = 0, Disconnected = 1 };
  static constexpr Str DISPLAY[] = {"timed out waiting on channel", "channel is empty and sending half is closed"};
  static constexpr Str DEBUG[] = {"Timeout", "Disconnected"};
};

ZORV_API extern const char SEND_CLOSED[];  // "sending on a closed channel"
ZORV_API extern const char SEND_FULL[];    // "sending on a full channel"
}  // namespace internal

// Display: "receiving on an empty channel" / "receiving on a closed channel";
// Debug: "Empty" / "Disconnected".
using TryRecvError = internal::RecvFailure<internal::TryRecvVariants>;

// Display: "timed out waiting on channel" / "channel is empty and sending half is
// closed"; Debug: "Timeout" / "Disconnected".
using RecvTimeoutError = internal::RecvFailure<internal::RecvTimeoutVariants>;

// A message that could not be sent because the receiver is gone. Display: "sending
// on a closed channel"; Debug: "SendError { .. }" (the message is not shown).
template <class T>
class SendError {
 public:
  explicit SendError(T value) : value_(std::move(value)) {}
  // The message that was not sent.
  T into_inner() && { return std::move(value_); }
  const T& get_ref() const { return value_; }

  Str description() const { return internal::SEND_CLOSED; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad(internal::SEND_CLOSED); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("SendError { .. }"); }
  friend bool operator==(const SendError& a, const SendError& b)
    requires requires(const T& x) { x == x; }
  {
    return a.value_ == b.value_;
  }

 private:
  T value_;
};

// A message that `try_send` could not deliver: the channel is full (or, for a
// rendezvous channel, no receiver is waiting), or the receiver is gone. Display:
// "sending on a full channel" / "sending on a closed channel"; Debug: "Full(..)" /
// "Disconnected(..)".
template <class T>
class TrySendError {
 public:
  enum Kind : u8 { Full = 0, Disconnected = 1 };
  TrySendError(Kind kind, T value) : value_(std::move(value)), kind_(kind) {}
  TrySendError(SendError<T>&& e) : value_(std::move(e).into_inner()), kind_(Disconnected) {}

  Kind kind() const { return kind_; }
  bool is_full() const { return kind_ == Full; }
  bool is_disconnected() const { return kind_ == Disconnected; }
  // The message that was not sent.
  T into_inner() && { return std::move(value_); }
  const T& get_ref() const { return value_; }

  Str description() const { return kind_ == Full ? internal::SEND_FULL : internal::SEND_CLOSED; }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad(description()); }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.write_str(kind_ == Full ? Str("Full(..)") : Str("Disconnected(..)"));
  }
  friend bool operator==(const TrySendError& a, const TrySendError& b)
    requires requires(const T& x) { x == x; }
  {
    return a.kind_ == b.kind_ && a.value_ == b.value_;
  }

 private:
  T value_;
  Kind kind_;
};

}  // namespace zorv::sync::mpsc
