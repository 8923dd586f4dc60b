// Backtraces seen from outside: panic reports with ZORV_BACKTRACE, captured
// backtraces in their three printed forms, programs without or with compressed
// debugging information, and the resolver's cache of parsed objects. The programs
// are tests/programs/backtrace.cpp (built at -O0, in several variants) and
// tests/programs/backtrace/libs_main.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <sstream>
#include <vector>

#include "harness.hpp"

using harness::run_program;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The numbered entries (function names) of a printed short backtrace, in order.
std::vector<std::string> entries(const std::string& text) {
  std::vector<std::string> names;
  std::regex entry("^ *[0-9]+: (.*)$");
  for (const std::string& line : lines_of(text)) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) names.push_back(m[1]);
  }
  return names;
}

size_t index_of(const std::vector<std::string>& v, const std::string& name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == name) return i;
  return std::string::npos;
}

const std::string NOTE = "note: Some details are omitted, run with `ZORV_BACKTRACE=full` for a verbose backtrace.\n";
const std::string RUN_NOTE = "note: run with `ZORV_BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace

TEST(PanicBacktrace, ShortShowsTheProgramsFramesBetweenTheMarkers) {
  auto r = run_program("backtrace", {.args = {"panic", "root"}, .env = {"ZORV_BACKTRACE=1"}});
  ASSERT_EQ(r.exit_code(), 101) << r.describe();
  std::vector<std::string> lines = lines_of(r.err);
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[1], "stack backtrace:");
  EXPECT_TRUE(r.err.size() >= NOTE.size() && r.err.compare(r.err.size() - NOTE.size(), NOTE.size(), NOTE) == 0)
      << r.err;

  std::vector<std::string> names = entries(r.err);
  // Numbered from 0 after the panic machinery's end marker: the panic entry points
  // come first, then the program's own functions; the inlined helper and the
  // function it was inlined into are two entries.
  size_t inlined = index_of(names, "bt_test::inlined_helper");
  ASSERT_NE(inlined, std::string::npos) << r.err;
  EXPECT_EQ(names[inlined + 1], "bt_test::middle") << r.err;
  EXPECT_EQ(names[inlined + 2], "bt_test::outer") << r.err;
  EXPECT_EQ(names[inlined + 3], "run") << r.err;
  EXPECT_TRUE(contains(r.err, "   0: ")) << r.err;
  // File names are relative to the current directory, with line and column.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("   [0-9]+: bt_test::inlined_helper\n"
                                                  "             at \\./tests/programs/backtrace\\.cpp:[0-9]+:[0-9]+\n"
                                                  "   [0-9]+: bt_test::middle\n"
                                                  "             at \\./tests/programs/backtrace\\.cpp:[0-9]+:[0-9]+\n")))
      << r.err;
  // Neither the hook and the walker nor the start-up frames.
  for (const char* hidden : {"default_hook", "trace_unsynchronized", "__zorv_end_short_backtrace",
                             "__zorv_begin_short_backtrace", "lang_start_internal", "main", "__libc_start_main"})
    EXPECT_EQ(index_of(names, hidden), std::string::npos) << hidden << "\n" << r.err;
  for (const std::string& name : names) EXPECT_FALSE(contains(name, "print_fmt")) << r.err;
}

TEST(PanicBacktrace, FullShowsEveryFrameWithAddressesAndFullNames) {
  auto r = run_program("backtrace", {.args = {"panic", "root"}, .env = {"ZORV_BACKTRACE=full"}});
  ASSERT_EQ(r.exit_code(), 101) << r.describe();
  EXPECT_FALSE(contains(r.err, NOTE));
  std::regex numbered("^ *([0-9]+):     0x[0-9a-f]+ - (.*)$|^ *([0-9]+):  +0x0 - <unknown>$");
  int expected = 0;
  for (const std::string& line : lines_of(r.err)) {
    std::smatch m;
    if (std::regex_match(line, m, numbered)) {
      EXPECT_EQ(std::stoi(m[1].matched ? m[1].str() : m[3].str()), expected) << line;
      ++expected;
    }
  }
  EXPECT_GT(expected, 10) << r.err;
  for (const char* shown : {"trace_unsynchronized<", "zorv::panicking::default_hook(",
                            "__zorv_end_short_backtrace", "bt_test::middle(int)", "__zorv_begin_short_backtrace",
                            "zorv::rt::lang_start_internal(", "main", "__libc_start_main"})
    EXPECT_TRUE(contains(r.err, shown)) << shown << "\n" << r.err;
  // Continuation of the inlined call, and at-lines indented by 18 more columns and
  // naming the full path.
  EXPECT_TRUE(std::regex_search(r.err, std::regex(" - bt_test::inlined_helper\\(int\\)\n"
                                                  "                               at /[^\n]*/tests/programs/"
                                                  "backtrace\\.cpp:[0-9]+:[0-9]+\n")))
      << r.err;
}

TEST(PanicBacktrace, TheSettingComesFromZorvBacktrace) {
  struct Case {
    std::vector<std::string> env;
    const char* form;  // "short", "full" or "none"
  } cases[] = {
      {{"ZORV_BACKTRACE=1"}, "short"}, {{"ZORV_BACKTRACE=yes"}, "short"}, {{"ZORV_BACKTRACE="}, "short"},
      {{"ZORV_BACKTRACE=full"}, "full"}, {{"ZORV_BACKTRACE=0"}, "none"},  {{}, "none"},
  };
  for (const Case& c : cases) {
    auto r = run_program("backtrace", {.args = {"panic"}, .env = c.env});
    ASSERT_EQ(r.exit_code(), 101) << r.describe();
    std::string form = c.form;
    EXPECT_EQ(contains(r.err, "stack backtrace:\n"), form != "none") << form << "\n" << r.err;
    EXPECT_EQ(contains(r.err, NOTE), form == "short") << r.err;
    EXPECT_EQ(contains(r.err, " - bt_test::middle(int)\n"), form == "full") << r.err;
    EXPECT_EQ(contains(r.err, RUN_NOTE), form == "none") << r.err;
  }
}

// The short panic backtrace of a program variant, without the panic location line.
std::string short_trace(const std::string& program) {
  auto r = run_program(program, {.args = {"panic", "root"}, .env = {"ZORV_BACKTRACE=1"}});
  EXPECT_EQ(r.exit_code(), 101) << r.describe();
  return r.err.substr(r.err.find('\n') + 1);
}

TEST(PanicBacktrace, CompressedDebugSectionsResolveLikePlainOnes) {
  std::string plain = short_trace("backtrace");
  ASSERT_TRUE(contains(plain, "bt_test::inlined_helper\n             at ./tests/programs/backtrace.cpp:")) << plain;
  EXPECT_EQ(short_trace("backtrace_zlib"), plain);
  EXPECT_EQ(short_trace("backtrace_zlibgnu"), plain);
}

TEST(PanicBacktrace, WithoutUsableDebugInformationNamesComeFromTheSymbolTable) {
  // Compiled without debugging information, and compressed in a form the resolver
  // does not read: both give the program's function names and no file or line.
  for (const char* program : {"backtrace_nodebug", "backtrace_zstd"}) {
    std::string trace = short_trace(program);
    std::vector<std::string> names = entries(trace);
    size_t middle = index_of(names, "bt_test::middle");
    ASSERT_NE(middle, std::string::npos) << program << "\n" << trace;
    EXPECT_EQ(names[middle + 1], "bt_test::outer") << trace;
    EXPECT_EQ(index_of(names, "bt_test::inlined_helper"), std::string::npos) << trace;
    EXPECT_FALSE(contains(trace, "tests/programs/backtrace.cpp")) << trace;
    EXPECT_TRUE(std::regex_search(trace, std::regex("[0-9]+: bt_test::middle\n +[0-9]+: bt_test::outer\n"))) << trace;
  }
}

TEST(CapturedBacktrace, ShortFullAndDebugForms) {
  auto r = run_program("backtrace", {.args = {"capture"}});
  ASSERT_EQ(r.exit_code(), 0) << r.describe();
  std::string out = r.out;
  ASSERT_TRUE(contains(out, "status: Captured\n")) << out;
  std::string short_form = out.substr(out.find("short:\n"), out.find("full:\n") - out.find("short:\n"));
  std::string full_form = out.substr(out.find("full:\n"), out.find("debug: ") - out.find("full:\n"));
  std::string debug_form = out.substr(out.find("debug: "));

  // Short: from the caller of the capture on; the inlined helper and its caller
  // are one numbered entry and a continuation line.
  EXPECT_TRUE(std::regex_search(short_form, std::regex("^short:\n   0: bt_test::capture_inlined\n"
                                                       "             at [^\n]*tests/programs/backtrace\\.cpp:[0-9]+:[0-9]+\n"
                                                       "      bt_test::capture_here\n"
                                                       "             at [^\n]*tests/programs/backtrace\\.cpp:[0-9]+:[0-9]+\n"
                                                       "   1: run\n")))
      << short_form;
  EXPECT_FALSE(contains(short_form, "force_capture")) << short_form;
  // Full: every frame, the capture's own included, with addresses and full names.
  EXPECT_TRUE(contains(full_form, "zorv::backtrace::Backtrace::force_capture()\n")) << full_form;
  EXPECT_TRUE(std::regex_search(full_form, std::regex("\n   [0-9]:     0x[0-9a-f]+ - bt_test::capture_inlined\\(\\)\n"
                                                      "                               at [^\n]*\n"
                                                      "                           bt_test::capture_here\\(\\)\n")))
      << full_form;
  // Debug: the symbols of the short form's frames.
  EXPECT_TRUE(std::regex_search(debug_form,
                                std::regex("^debug: Backtrace \\[\\{ fn: \"bt_test::capture_inlined\", file: \"[^\"]*/tests/"
                                           "programs/backtrace\\.cpp\", line: [0-9]+ \\}, \\{ fn: \"bt_test::capture_here\", "
                                           "file: \"[^\"]*\", line: [0-9]+ \\}, \\{ fn: \"run\", ")))
      << debug_form;
  EXPECT_TRUE(contains(debug_form, "{ fn: \"_start\" }]\n")) << debug_form;
}

TEST(CapturedBacktrace, CaptureFollowsTheEnvironment) {
  struct Case {
    std::vector<std::string> env;
    bool captured;
  } cases[] = {
      {{}, false},
      {{"ZORV_BACKTRACE=1"}, true},
      {{"ZORV_BACKTRACE=0"}, false},
      {{"ZORV_LIB_BACKTRACE=1"}, true},
      {{"ZORV_LIB_BACKTRACE=0", "ZORV_BACKTRACE=1"}, false},
      {{"ZORV_LIB_BACKTRACE=full", "ZORV_BACKTRACE=0"}, true},
  };
  for (const Case& c : cases) {
    auto r = run_program("backtrace", {.args = {"status"}, .env = c.env});
    ASSERT_EQ(r.exit_code(), 0) << r.describe();
    EXPECT_EQ(r.out, c.captured ? "Captured\n" : "Disabled\ndisabled backtrace / <disabled>\n")
        << (c.env.empty() ? "(none)" : c.env[0]);
  }
}

TEST(SymbolResolution, FourMostRecentlyUsedObjectsStayMapped) {
  auto r = run_program("backtrace_libs");
  ASSERT_EQ(r.exit_code(), 0) << r.describe();
  // After each lookup: the objects held parsed (most recent first) and, for the six
  // libraries, whether the resolver's mapping of the file exists: evicted objects
  // are unmapped, and looking one up again maps it anew.
  EXPECT_EQ(r.out,
            "lib1: bt_lib_fn_1; cached: libbt_lib1.so; mapped 100000\n"
            "lib2: bt_lib_fn_2; cached: libbt_lib2.so libbt_lib1.so; mapped 110000\n"
            "lib3: bt_lib_fn_3; cached: libbt_lib3.so libbt_lib2.so libbt_lib1.so; mapped 111000\n"
            "lib4: bt_lib_fn_4; cached: libbt_lib4.so libbt_lib3.so libbt_lib2.so libbt_lib1.so; mapped 111100\n"
            "lib5: bt_lib_fn_5; cached: libbt_lib5.so libbt_lib4.so libbt_lib3.so libbt_lib2.so; mapped 011110\n"
            "lib6: bt_lib_fn_6; cached: libbt_lib6.so libbt_lib5.so libbt_lib4.so libbt_lib3.so; mapped 001111\n"
            "lib1: bt_lib_fn_1; cached: libbt_lib1.so libbt_lib6.so libbt_lib5.so libbt_lib4.so; mapped 100111\n");
}
