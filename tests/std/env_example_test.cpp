// The usage example at the top of zorv/std/env.hpp compiles and does what it says.
// The example is compiled here as written there; a test checks the header still
// shows this very text, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/thread/thread.hpp"

namespace {

const char* const HEADER_EXAMPLE =
    "//   for (const zorv::String& arg : zorv::env::args()) zorv::println(\"{}\", arg);\n"
    "//   zorv::env::ArgsOs raw = zorv::env::args_os();   // the bytes as they are\n";

std::string run_example() {
  using Sink = zorv::io::LocalStream;
  Sink sink{zorv::sync::Mutex<zorv::Vec<zorv::u8>>(zorv::Vec<zorv::u8>())};
  zorv::usize raw_len = 0;
  // A thread of its own, so the output capture cannot leak into other tests.
  zorv::thread::spawn([&] {
    zorv::io::set_output_capture(zorv::Some(sink.clone()));
    // ---- the example ----
    for (const zorv::String& arg : zorv::env::args()) zorv::println("{}", arg);
    zorv::env::ArgsOs raw = zorv::env::args_os();   // the bytes as they are
    // ----
    raw_len = raw.len();
    zorv::io::set_output_capture(zorv::None);
  }).join().unwrap();
  auto g = sink->lock().unwrap();
  EXPECT_EQ(raw_len, zorv::env::args().len());
  return std::string(reinterpret_cast<const char*>(g->data()), g->len());
}

TEST(EnvExample, PrintsEachArgumentOnALine) {
  std::string expected;
  for (zorv::String& a : zorv::env::args()) expected += std::string(std::string_view(a)) + "\n";
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(run_example(), expected);
}

TEST(EnvExample, TheHeaderShowsTheCompiledText) {
  std::string here = __FILE__;
  const std::string suffix = "tests/std/env_example_test.cpp";
  if (here.size() < suffix.size() || here.compare(here.size() - suffix.size(), suffix.size(), suffix) != 0)
    GTEST_SKIP() << "source path unknown: " << here;
  std::ifstream in(here.substr(0, here.size() - suffix.size()) + "zorv/std/env.hpp");
  if (!in) GTEST_SKIP() << "zorv/std/env.hpp not found beside " << here;
  std::stringstream header;
  header << in.rdbuf();
  EXPECT_NE(header.str().find(HEADER_EXAMPLE), std::string::npos)
      << "update this test's copy of the example in zorv/std/env.hpp";
}

}  // namespace
