// The channel errors: texts, conversions, and the message a failed send gives back.
#include <gtest/gtest.h>

#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/sync/mpsc/error.hpp"

using namespace zorv::sync::mpsc;

namespace {
// The formatted text is a temporary, so it is copied into a std::string before the full expression
// ends and the view dangles.
template <class T>
std::string display(const T& v) {
  return std::string(std::string_view(zorv::format("{}", v)));
}
template <class T>
std::string debug(const T& v) {
  return std::string(std::string_view(zorv::format("{:?}", v)));
}
template <class T>
std::string description(const T& v) {
  return std::string(std::string_view(v.description()));
}
// Display and description() must give the same text, while Debug has its own. T must be copyable,
// because boxing takes a copy made with T(v).
template <class T>
void expect_texts(const T& v, const char* text, const char* dbg) {
  EXPECT_EQ(display(v), text);
  EXPECT_EQ(description(v), text);
  EXPECT_EQ(debug(v), dbg);
  // Usable wherever an error is: boxed, its Display survives.
  zorv::error::BoxError boxed = zorv::error::BoxError::from(T(v));
  EXPECT_EQ(std::string(std::string_view(zorv::format("{}", boxed))), text);
}
}  // namespace

TEST(ChannelErrors, ReceiveTexts) {
  expect_texts(RecvError{}, "receiving on a closed channel", "RecvError");
  expect_texts(TryRecvError(TryRecvError::Empty), "receiving on an empty channel", "Empty");
  expect_texts(TryRecvError(TryRecvError::Disconnected), "receiving on a closed channel", "Disconnected");
  expect_texts(RecvTimeoutError(RecvTimeoutError::Timeout), "timed out waiting on channel", "Timeout");
  // Debug prints the same word as for TryRecvError::Disconnected, but the Display text differs
  // between the two types.
  expect_texts(RecvTimeoutError(RecvTimeoutError::Disconnected), "channel is empty and sending half is closed",
               "Disconnected");
}

// The text has 29 characters, so right alignment in a width of 32 puts three spaces in front.
TEST(ChannelErrors, DisplayHonoursWidth) {
  EXPECT_EQ(std::string(std::string_view(zorv::format("[{:>32}]", RecvError{}))),
            "[   receiving on a closed channel]");
}

TEST(ChannelErrors, RecvErrorConvertsToDisconnected) {
  EXPECT_EQ(TryRecvError(RecvError{}), TryRecvError::Disconnected);
  EXPECT_EQ(RecvTimeoutError(RecvError{}), RecvTimeoutError::Disconnected);
  // The numbers behind kind() are pinned here: 0 for TryRecvError::Empty and 1 for
  // RecvTimeoutError::Disconnected.
  EXPECT_EQ(TryRecvError(TryRecvError::Empty).kind(), 0);
  EXPECT_EQ(RecvTimeoutError(RecvTimeoutError::Disconnected).kind(), 1);
}

// Display and Debug leave the payload out; it comes back only through into_inner(), which is
// called on an rvalue and so uses the error up.
TEST(ChannelErrors, SendErrorsKeepTheMessage) {
  SendError<zorv::String> e(zorv::String::from("payload"));
  EXPECT_EQ(display(e), "sending on a closed channel");
  EXPECT_EQ(description(e), "sending on a closed channel");
  EXPECT_EQ(debug(e), "SendError { .. }");

  TrySendError<zorv::String> full(TrySendError<zorv::String>::Full, zorv::String::from("f"));
  EXPECT_TRUE(full.is_full());
  EXPECT_EQ(display(full), "sending on a full channel");
  EXPECT_EQ(debug(full), "Full(..)");
  EXPECT_EQ(std::string_view(std::move(full).into_inner()), "f");

  // The conversion moves the message along and picks the disconnected kind, so "payload" can still
  // be taken out at the end although e has been moved from.
  TrySendError<zorv::String> gone(std::move(e));  // from SendError
  EXPECT_TRUE(gone.is_disconnected());
  EXPECT_EQ(display(gone), "sending on a closed channel");
  EXPECT_EQ(debug(gone), "Disconnected(..)");
  EXPECT_EQ(std::string_view(std::move(gone).into_inner()), "payload");
}
