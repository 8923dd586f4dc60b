// Captured backtraces in-process: the three states and their printed forms, the
// frames of a walk, and the file names of printed backtraces.
#include "zorv/std/backtrace.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

namespace {

using zorv::backtrace::Backtrace;
using zorv::backtrace::BacktraceStatus;

std::string str(const zorv::String& s) { return std::string(s.as_str()); }

}  // namespace

// (A named namespace: functions of an unnamed one carry no qualified linkage name in
// the debugging information.)
namespace bt_unit {
[[gnu::noinline]] Backtrace capture_in_test() {
  Backtrace bt = Backtrace::force_capture();
  asm volatile("" ::: "memory");
  return bt;
}
}  // namespace bt_unit

TEST(Backtrace, DisabledPrintsItsState) {
  Backtrace bt = Backtrace::disabled();
  EXPECT_EQ(bt.status(), BacktraceStatus::Disabled);
  EXPECT_EQ(str(zorv::format("{}", bt)), "disabled backtrace");
  // Written as they are: width and fill do not apply.
  EXPECT_EQ(str(zorv::format("{:>30}", bt)), "disabled backtrace");
  EXPECT_EQ(str(zorv::format("{:?}", bt)), "<disabled>");
  EXPECT_EQ(str(zorv::format("{:?} {:?} {:?}", BacktraceStatus::Unsupported, BacktraceStatus::Disabled,
                             BacktraceStatus::Captured)),
            "Unsupported Disabled Captured");
}

TEST(Backtrace, ForceCaptureStartsTheShortFormAtItsCaller) {
  Backtrace bt = bt_unit::capture_in_test();
  ASSERT_EQ(bt.status(), BacktraceStatus::Captured);
  std::string short_form = str(zorv::format("{}", bt));
  EXPECT_EQ(short_form.rfind("   0: bt_unit::capture_in_test\n             at ", 0), 0u) << short_form;
  EXPECT_EQ(short_form.find("force_capture"), std::string::npos) << short_form;
  std::string full = str(zorv::format("{:#}", bt));
  EXPECT_NE(full.find("zorv::backtrace::Backtrace::force_capture()\n"), std::string::npos) << full;
  // Printing again gives the same text (resolved once, kept).
  EXPECT_EQ(str(zorv::format("{}", bt)), short_form);
  std::string debug = str(zorv::format("{:?}", bt));
  EXPECT_EQ(debug.rfind("Backtrace [{ fn: \"bt_unit::capture_in_test\", file: \"", 0), 0u) << debug;
}

TEST(Backtrace, WalkFramesHaveAddressesAndDebugForms) {
  std::string first;
  int frames = 0;
  {
    auto guard = zorv::sys_common::backtrace::lock();
    zorv::backtrace_rs::trace_unsynchronized([&](const zorv::backtrace_rs::Frame& frame) {
      if (frames++ == 0) {
        zorv::backtrace_rs::Frame copy = frame.clone();
        EXPECT_EQ(copy.ip(), frame.ip());
        EXPECT_EQ(copy.sp(), frame.sp());
        EXPECT_NE(copy.symbol_address(), 0u);
        EXPECT_LE(copy.symbol_address(), copy.ip());
        first = str(zorv::format("{:?}", copy));
      }
      return frames < 3;
    });
  }
  // The callback's false ends the walk.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(first.rfind("Frame { ip: 0x", 0), 0u) << first;
  EXPECT_NE(first.find(", symbol_address: 0x"), std::string::npos) << first;
}

namespace {
struct File {
  zorv::backtrace_rs::BytesOrWideString file;
  zorv::backtrace_rs::PrintFmt format;
  zorv::Option<zorv::Slice<const zorv::u8>> cwd;
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const {
    return zorv::sys_common::backtrace::output_filename(f, file, format, cwd);
  }
};
zorv::Slice<const zorv::u8> b(const char* s) { return {reinterpret_cast<const zorv::u8*>(s), __builtin_strlen(s)}; }
}  // namespace

TEST(Backtrace, FileNamesAreShortenedBelowTheCurrentDirectoryInShortForm) {
  using zorv::backtrace_rs::BytesOrWideString;
  using zorv::backtrace_rs::PrintFmt;
  struct Case {
    const char* path;
    PrintFmt format;
    const char* cwd;  // null: unknown
    const char* shown;
  } cases[] = {
      {"/work/src/main.cpp", PrintFmt::Short, "/work", "./src/main.cpp"},
      {"/work/src/main.cpp", PrintFmt::Full, "/work", "/work/src/main.cpp"},
      {"/work/src/main.cpp", PrintFmt::Short, nullptr, "/work/src/main.cpp"},
      // Components, not bytes: /workshop is not below /work.
      {"/workshop/a.cpp", PrintFmt::Short, "/work", "/workshop/a.cpp"},
      {"/work//src/./a.cpp", PrintFmt::Short, "/work/src/", "./a.cpp"},
      {"/other/a.cpp", PrintFmt::Short, "/work", "/other/a.cpp"},
      {"src/a.cpp", PrintFmt::Short, "/work", "src/a.cpp"},
      // A rest that is not UTF-8 is printed in full, lossily.
      {"/work/\xff.cpp", PrintFmt::Short, "/work", "/work/\xEF\xBF\xBD.cpp"},
  };
  for (const Case& c : cases) {
    File f{BytesOrWideString::from_bytes(b(c.path)), c.format, zorv::None};
    if (c.cwd != nullptr) f.cwd = zorv::Some(b(c.cwd));
    EXPECT_EQ(str(zorv::format("{}", f)), c.shown) << c.path;
  }
  const zorv::u16 wide[] = {'a'};
  File w{BytesOrWideString::from_wide(wide), PrintFmt::Short, zorv::None};
  EXPECT_EQ(str(zorv::format("{}", w)), "<unknown>");
}
