// The output capture: prints and panic reports of a thread go to its sink.
#include <gtest/gtest.h>

#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/thread/thread.hpp"

namespace {
using Sink = zorv::io::LocalStream;

Sink new_sink() { return Sink(zorv::sync::Mutex<zorv::Vec<zorv::u8>>(zorv::Vec<zorv::u8>())); }

std::string contents(const Sink& s) {
  auto g = s->lock().unwrap();
  return std::string(reinterpret_cast<const char*>(g->data()), g->len());
}
}  // namespace

TEST(OutputCapture, PrintsAndPanicReportsOfTheThreadGoToItsSink) {
  std::string captured;
  // A thread of its own, so the capture cannot leak into other tests.
  auto h = zorv::thread::Builder().name(zorv::String::from("capturing")).spawn([&] {
    Sink sink = new_sink();
    EXPECT_TRUE(zorv::io::set_output_capture(zorv::Some(sink.clone())).is_none());
    zorv::println("line {}", 1);
    zorv::eprint("to stderr ");
    auto r = zorv::panic::catch_unwind([] { ZORV_PANIC("captured {}", "boom"); });
    EXPECT_TRUE(r.is_err());
    auto back = zorv::io::set_output_capture(zorv::None);
    EXPECT_TRUE(back.is_some() && Sink::ptr_eq(*back, sink));
    captured = contents(sink);
  });
  std::move(h).unwrap().join().unwrap();
  EXPECT_EQ(captured.substr(0, 17), "line 1\nto stderr ");
  EXPECT_NE(captured.find("thread 'capturing' panicked at 'captured boom', "), std::string::npos) << captured;
}

TEST(OutputCapture, ASpawnedThreadDoesNotInheritTheCapture) {
  Sink sink = new_sink();
  auto old = zorv::io::set_output_capture(zorv::Some(sink.clone()));
  bool child_had_one = true;
  std::move(zorv::thread::spawn([&] {
    auto c = zorv::io::set_output_capture(zorv::None);
    child_had_one = c.is_some();
  })).join().unwrap();
  zorv::io::set_output_capture(std::move(old));
  EXPECT_FALSE(child_had_one);
}

namespace {
struct Panicky {
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter&) const { ZORV_PANIC("inside Display"); }
};
}  // namespace

// A panic that unwinds out of a print keeps what was printed before it, releases the
// stream's lock, and the next print works.
TEST(Stdout, APanicInsideAPrintedValueLeavesTheStreamUsable) {
  zorv::panic::set_hook([](const zorv::panic::PanicInfo&) {});
  testing::internal::CaptureStdout();
  auto r = zorv::panic::catch_unwind([] { zorv::println("before {} after", Panicky{}); });
  auto other = zorv::thread::spawn([] { zorv::println("from another thread"); });
  std::move(other).join().unwrap();
  zorv::println("| next");
  std::string out = testing::internal::GetCapturedStdout();
  (void)zorv::panic::take_hook();
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(out, "before from another thread\n| next\n");
}
