// Termination: the exit status a main function's result reports.
#include <gtest/gtest.h>

#include "zorv/std/process.hpp"

namespace {
// Error payload for the Termination test. It supplies only fmt_debug, so the text expected on
// stderr, "Point { x: 3, y: 4 }", has to come through the Debug form.
struct Point {
  int x, y;
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};
}  // namespace

// An int passes through as the status unchanged, negative values included, and Unit counts as
// success. For a Result only the variant decides: Ok gives 0 and Err gives 1.
TEST(Termination, ReportGivesTheExitStatus) {
  EXPECT_EQ(zorv::process::Termination<int>::report(3), 3);
  EXPECT_EQ(zorv::process::Termination<int>::report(-7), -7);
  EXPECT_EQ(zorv::process::Termination<zorv::Unit>::report(zorv::Unit{}), 0);

  using R = zorv::Result<int, Point>;
  // Capturing starts before both Result reports. The comparison at the end is with the whole
  // captured text, so it also shows that the Ok report printed nothing.
  testing::internal::CaptureStderr();
  // The 5 held by Ok does not become the exit status.
  EXPECT_EQ(zorv::process::Termination<R>::report(R(zorv::Ok(5))), 0);
  EXPECT_EQ(zorv::process::Termination<R>::report(R(zorv::Err(Point{3, 4}))), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Point { x: 3, y: 4 }\n");
}

// ---- child processes -------------------------------------------------------------------
// Real children: /bin/sh, coreutils, and this test binary itself in a helper mode
// (ProcessHelper.Main below, selected by ZORV_PROCESS_HELPER).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/env.hpp"

namespace {
namespace proc = zorv::process;
using Route = zorv::sys::unix_::process::internal::SpawnRoute;

// The length is passed explicitly, so zero bytes in a child's output are kept and do not end the
// string early.
std::string text(const zorv::Vec<zorv::u8>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.len()); }
std::string fmt_s(const zorv::String& s) { return std::string(s.as_str()); }

// Runs `body(fork)` once on the posix_spawn path and once forced onto fork/exec.
template <class F>
void on_both_routes(F&& body) {
  // A failed ASSERT inside `body` returns only from that lambda, so the reset after it still runs
  // and later spawns are not left on the forced route.
  for (bool fork : {false, true}) {
    SCOPED_TRACE(fork ? "fork/exec" : "posix_spawn");
    zorv::sys::unix_::process::internal::force_fork_exec(fork);
    body(fork);
    zorv::sys::unix_::process::internal::force_fork_exec(false);
  }
}

// The descriptors open in this process without close-on-exec, beyond 0-2: those a
// child inherits whatever the library does (the test runner may pass some).
std::set<int> inheritable_fds() {
  std::set<int> out;
  DIR* d = opendir("/proc/self/fd");
  // Reading the directory opens a descriptor that shows up in its own listing, so it is remembered
  // here and left out below.
  int own = dirfd(d);
  while (struct dirent* e = readdir(d)) {
    // The entries "." and ".." must be skipped, because atoi would turn them into 0.
    if (e->d_name[0] == '.') continue;
    int fd = atoi(e->d_name);
    if (fd > 2 && fd != own && (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) out.insert(fd);
  }
  closedir(d);
  return out;
}

// The helper's output line starting with `tag`.
std::string helper_line(const std::string& out, const std::string& tag) {
  // The helper is a gtest run, so its output also holds the framework's own lines. The first line
  // with the tag wins and is returned without it: "FDS:0 1 2 " gives "0 1 2 ". If there is none,
  // the returned marker shows up in the failed comparison.
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(tag, 0) == 0) return line.substr(tag.size());
  return "<missing " + tag + ">";
}

// Starts this same binary again. The filter keeps the child to the single helper test, without
// which it would run the whole suite and spawn further children, and the variable tells that test
// what to do.
proc::Command helper(const char* mode) {
  proc::Command c(zorv::env::current_exe().unwrap());
  c.arg("--gtest_filter=ProcessHelper.Main").env("ZORV_PROCESS_HELPER", mode);
  return c;
}
}  // namespace

// Not a test: the child side of the tests below.
TEST(ProcessHelper, Main) {
  // In an ordinary run of the suite the variable is not set and the test skips itself.
  const char* mode = std::getenv("ZORV_PROCESS_HELPER");
  if (mode == nullptr) GTEST_SKIP() << "the child side of the process tests";
  if (std::string(mode) == "fds") {
    std::string list;
    DIR* d = opendir("/proc/self/fd");
    int own = dirfd(d);
    std::vector<int> fds;
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.' && atoi(e->d_name) != own) fds.push_back(atoi(e->d_name));
    closedir(d);
    // readdir promises no order, while the parent compares the list as one string in ascending
    // order.
    std::sort(fds.begin(), fds.end());
    for (int fd : fds) list += std::to_string(fd) + " ";
    // The leading newline puts the tag at the start of a line even if gtest has left one
    // unfinished. The space after each number, the last included, matches how the parent builds
    // its expected text.
    std::printf("\nFDS:%s\n", list.c_str());
  }
  // _exit does not flush stdio buffers, so without this the line would be lost when stdout is a
  // pipe.
  std::fflush(stdout);
  // Leaves at once with status 0, before gtest can run anything more or print its summary.
  _exit(0);
}

TEST(Command, SpawnsOnBothRoutesAndReportsTheStatus) {
  on_both_routes([](bool fork) {
    proc::ExitStatus st = proc::Command("/bin/true").status().unwrap();
    EXPECT_TRUE(st.success());
    // Read straight after the first spawn, before the later ones in this body can replace the
    // recorded route. It proves that the switch in on_both_routes really selects the path.
    EXPECT_EQ(zorv::sys::unix_::process::internal::last_route(), fork ? Route::ForkExec : Route::PosixSpawn);
    proc::ExitStatus three = proc::Command("sh").args({"-c", "exit 3"}).status().unwrap();
    EXPECT_EQ(three.code().unwrap(), 3);
    EXPECT_FALSE(three.success());
    EXPECT_EQ(fmt_s(zorv::format("{}", three)), "exit code: 3");
    // `$$` is the shell's own process id, so sh kills itself with signal 9. A child ended by a
    // signal has no exit code, hence the none.
    proc::ExitStatus killed = proc::Command("sh").args({"-c", "kill -9 $$"}).status().unwrap();
    EXPECT_TRUE(killed.code().is_none());
    EXPECT_EQ(killed.signal().unwrap(), 9);
    EXPECT_EQ(fmt_s(zorv::format("{}", killed)), "signal: 9");
  });
  // A stopped child's word has 0x7f in its low bits.
  EXPECT_EQ(proc::ExitStatus::from_raw(0x137f).signal().unwrap(), 127);
  // The exit code sits in bits 8 to 15 and the low seven bits are zero for a normal exit: 0x300
  // shifted right by 8 is 3.
  EXPECT_EQ(proc::ExitStatus::from_raw(0x300).code().unwrap(), 3);
}

// The error has to come out of spawn() itself, with the error number the child met, and not as a
// child that started and then ended with a bad status. Both routes must agree on kind and number.
TEST(Command, BadInputFailsWithTheChildsError) {
  on_both_routes([](bool) {
    struct Case {
      const char* what;
      proc::Command cmd;
      zorv::io::ErrorKind kind;
      int code;
    };
    Case cases[] = {
        {"missing program", proc::Command("zorv-no-such-program"), zorv::io::ErrorKind::NotFound, ENOENT},
        {"missing path", proc::Command("/nonexistent/prog"), zorv::io::ErrorKind::NotFound, ENOENT},
        {"a directory", proc::Command("/tmp"), zorv::io::ErrorKind::PermissionDenied, EACCES},
        {"failing chdir", std::move(proc::Command("/bin/true").current_dir("/nonexistent/dir")),
         zorv::io::ErrorKind::NotFound, ENOENT},
    };
    for (Case& c : cases) {
      zorv::io::Result<proc::Child> r = c.cmd.spawn();
      ASSERT_TRUE(r.is_err()) << c.what;
      EXPECT_EQ(r.error().kind(), c.kind) << c.what;
      EXPECT_EQ(r.error().raw_os_error().unwrap(), c.code) << c.what;
    }
    // The failed children were reaped: nothing is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // With WNOHANG, waitpid returns 0 while a child is still running, so -1 with ECHILD means
    // there is no child at all, neither running nor ended and unreaped. errno is looked at
    // directly after that call.
    EXPECT_EQ(errno, ECHILD);
  });
}

TEST(Command, NulBytesFailBeforeAnythingIsCreated) {
  // The length is given because a plain C string would end at the zero byte and leave just "a".
  const zorv::Str nul("a\0b", 3);
  // One command for each place a string can enter: program, argument, variable name, variable
  // value, working directory and arg0.
  proc::Command cases[] = {
      proc::Command(nul),
      std::move(proc::Command("/bin/true").arg(nul)),
      std::move(proc::Command("/bin/true").env(nul, "v")),
      std::move(proc::Command("/bin/true").env("K", nul)),
      std::move(proc::Command("/bin/true").current_dir(zorv::path::Path(nul))),
      std::move(proc::Command("/bin/true").arg0(nul)),
  };
  for (proc::Command& c : cases) {
    // The builder calls above accept the bad string without failing; the error surfaces when the
    // command is run.
    zorv::io::Result<proc::ExitStatus> r = c.status();
    ASSERT_TRUE(r.is_err()) << fmt_s(zorv::format("{:?}", c));
    EXPECT_EQ(r.error().kind(), zorv::io::ErrorKind::InvalidInput);
    EXPECT_EQ(fmt_s(zorv::format("{}", r.error())), "nul byte found in provided data");
  }
  // No child may exist after these failures, so there is nothing to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(fmt_s(zorv::format("{:?}", proc::Command(nul))), "\"<string-with-nul>\"");
}

// The child writes all of stdout before any of stderr, and both exceed a pipe's usual 64 KiB.
// Reading one stream to its end before the other could leave parent and child waiting for each
// other, so output() has to drain both together. The two sizes differ so that swapped streams
// would be noticed.
TEST(Command, OutputReadsBothStreamsBeyondAPipesCapacity) {
  on_both_routes([](bool) {
    proc::Output out = proc::Command("sh")
                           .args({"-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2; exit 4"})
                           .output()
                           .unwrap();
    EXPECT_EQ(out.stdout.len(), 1000000u);
    EXPECT_EQ(out.stderr.len(), 700000u);
    EXPECT_EQ(out.status.code().unwrap(), 4);
  });
  // stdin of output() is /dev/null unless chosen.
  proc::Output cat = proc::Command("cat").output().unwrap();
  // cat ends at once because /dev/null is at its end from the start; with an inherited terminal it
  // would wait for input.
  EXPECT_TRUE(cat.stdout.is_empty());
  EXPECT_TRUE(cat.status.success());
  // The shell's printf turns octal 377 into the byte 255, which is not valid UTF-8. That makes
  // Debug show stderr as a list of bytes while stdout appears as a quoted string.
  proc::Output both = proc::Command("sh").args({"-c", "printf hi; printf '\\377' >&2"}).output().unwrap();
  EXPECT_EQ(fmt_s(zorv::format("{:?}", both)),
            "Output { status: ExitStatus(0), stdout: \"hi\", stderr: [255] }");
}

TEST(Child, FeedInputReadOutput) {
  on_both_routes([](bool) {
    proc::Child child =
        proc::Command("tr").args({"a-z", "A-Z"}).stdin(proc::Stdio::piped()).stdout(proc::Stdio::piped()).spawn().unwrap();
    ASSERT_TRUE(child.stdin.is_some());
    // The parent's pipe ends must lie above the three standard descriptors.
    EXPECT_GT(child.stdin->as_raw_fd(), 2);
    EXPECT_GT(child.stdout->as_raw_fd(), 2);
    EXPECT_EQ(fmt_s(zorv::format("{:?}", child)),
              "Child { stdin: Some(ChildStdin { .. }), stdout: Some(ChildStdout { .. }), stderr: None }");
    child.stdin->write_all("hello\n").unwrap();
    EXPECT_GT(child.id(), 0u);
    // tr reads until its input ends, so wait_with_output has to close the child's stdin before
    // waiting, or neither side would finish. The child is moved in and cannot be used afterwards.
    proc::Output out = std::move(child).wait_with_output().unwrap();
    EXPECT_EQ(text(out.stdout), "HELLO\n");
    // stderr was not piped, so there is nothing to collect and the vector stays empty.
    EXPECT_TRUE(out.stderr.is_empty());
    EXPECT_TRUE(out.status.success());
  });
}

TEST(Child, WaitTryWaitAndKill) {
  proc::Child sleeper = proc::Command("sleep").arg("30").spawn().unwrap();
  // try_wait returns without blocking, and none means the child is still running.
  EXPECT_TRUE(sleeper.try_wait().unwrap().is_none());
  sleeper.kill().unwrap();
  proc::ExitStatus st = sleeper.wait().unwrap();
  EXPECT_EQ(st.signal().unwrap(), SIGKILL);
  EXPECT_EQ(sleeper.try_wait().unwrap().unwrap(), st);  // cached
  EXPECT_EQ(sleeper.wait().unwrap(), st);
  // Once the child is reaped, its process id may be given to another process. A second kill must
  // therefore be refused without sending a signal.
  zorv::io::Result<zorv::Unit> again = sleeper.kill();
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), zorv::io::ErrorKind::InvalidInput);
  EXPECT_EQ(fmt_s(zorv::format("{}", again.error())), "invalid argument: can't kill an exited process");

  // Ended but not reaped: still signalled without error.
  proc::Child done = proc::Command("/bin/true").spawn().unwrap();
  siginfo_t info;
  // WNOWAIT waits for the child to end but leaves it unreaped, so its id still belongs to it when
  // kill is called. This also removes the race between /bin/true ending and the kill.
  ASSERT_EQ(::waitid(P_PID, id_t(done.id()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(done.kill().is_ok());
  // The signal came after the end and does not change the recorded status.
  EXPECT_TRUE(done.wait().unwrap().success());
}

TEST(Command, TheChildsEnvironment) {
  ::setenv("ZORV_INHERITED", "yes", 1);
  on_both_routes([](bool fork) {
    // Changed at all: the whole environment, sorted by name.
    proc::Output out = proc::Command("/usr/bin/env").env("ZORV_B", "2").env("ZORV_A", "1").env_remove("ZORV_INHERITED").output().unwrap();
    std::vector<std::string> lines;
    std::istringstream in(text(out.stdout));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Only the names are compared. Whole lines would order differently, since '=' sorts after the
    // digits: "A1=x" comes before "A=x" as a line, but the name "A" comes before "A1".
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      return a.substr(0, a.find('=')) < b.substr(0, b.find('='));
    }));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ZORV_A=1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ZORV_B=2"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "ZORV_INHERITED=yes"), lines.end());

    // Unchanged: inherited as it is.
    proc::Output inherited = proc::Command("/usr/bin/env").output().unwrap();
    // This also shows that the env_remove above affected only that command and not this process's
    // own environment.
    EXPECT_NE(text(inherited.stdout).find("ZORV_INHERITED=yes\n"), std::string::npos);

    // Cleared, with a new PATH and a program without '/': searched in the child's PATH
    // (which takes the fork path).
    proc::Output cleared =
        proc::Command("env").env_clear().env("PATH", "/usr/bin:/bin").env("ONLY", "this").output().unwrap();
    // Holds on both passes, including the one where fork/exec is not forced.
    EXPECT_EQ(zorv::sys::unix_::process::internal::last_route(), Route::ForkExec);
    // The exact match shows that nothing of the old environment survives env_clear, and that the
    // order is by name, although PATH was set first.
    EXPECT_EQ(text(cleared.stdout), "ONLY=this\nPATH=/usr/bin:/bin\n");
    (void)fork;
  });
  // A PATH where the program is not: not found, though this process's PATH has it.
  zorv::io::Result<proc::Output> nowhere = proc::Command("env").env("PATH", "/nonexistent").output();
  ASSERT_TRUE(nowhere.is_err());
  EXPECT_EQ(nowhere.error().kind(), zorv::io::ErrorKind::NotFound);
  ::unsetenv("ZORV_INHERITED");
}

TEST(Command, StreamsToFilesOtherChildrenAndSwapped) {
  // A file.
  char path[] = "/tmp/zorv_proc_XXXXXX";
  // mkstemp writes the chosen name into `path` itself, which is why it is an array and not a
  // pointer to a literal.
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  // from_raw_fd hands the descriptor over to the Stdio, so the test does not close it.
  EXPECT_TRUE(proc::Command("echo").arg("to a file").stdout(proc::Stdio::from_raw_fd(fd)).status().unwrap().success());
  EXPECT_EQ(text(zorv::fs::read(zorv::path::Path(path)).unwrap()), "to a file\n");
  ::unlink(path);

  // Another child's pipe.
  on_both_routes([](bool) {
    proc::Child first = proc::Command("echo").arg("piped along").stdout(proc::Stdio::piped()).spawn().unwrap();
    // The read end of the first child's pipe becomes the second child's stdin, so the data passes
    // between the children without going through this process.
    proc::Output second =
        proc::Command("tr").args({"a-z", "A-Z"}).stdin(proc::Stdio::from(std::move(*first.stdout))).output().unwrap();
    // The handle was moved out, but the Option would still count as filled; it is emptied before
    // waiting on the child.
    first.stdout = zorv::None;
    EXPECT_TRUE(first.wait().unwrap().success());
    EXPECT_EQ(text(second.stdout), "PIPED ALONG\n");
  });

  // Descriptors 1 and 2 swapped between the streams.
  on_both_routes([](bool) {
    // The child's stdout is to be what is now on 2, and its stderr what is now on 1. Copying 2
    // onto 1 and then 1 onto 2 would lose the old 1 and send both streams to one pipe, so the
    // library must keep a copy aside. Success shows as crossed text: "err" in out_pipe and "out"
    // in err_pipe.
    int out_pipe[2], err_pipe[2];
    ASSERT_EQ(::pipe(out_pipe), 0);
    ASSERT_EQ(::pipe(err_pipe), 0);
    // Text still buffered must go out now, or it could later be written into the pipes placed on 1
    // and 2.
    fflush(stdout);
    fflush(stderr);
    int saved1 = ::dup(1), saved2 = ::dup(2);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Declared out here, with an error to start from, so the check can wait until the real stdout
    // and stderr are back. A failure message printed earlier would vanish into the pipes.
    zorv::io::Result<proc::ExitStatus> st = zorv::Err(zorv::io::Error(zorv::io::ErrorKind::Other));
    {
      proc::Command c("sh");
      c.args({"-c", "echo out; echo err >&2"});
      c.stdout(proc::Stdio::from_raw_fd(2)).stderr(proc::Stdio::from_raw_fd(1));
      st = c.status();
    }  // the command closed descriptors 1 and 2
    ::dup2(saved1, 1);
    ::dup2(saved2, 2);
    ::close(saved1);
    ::close(saved2);
    ASSERT_TRUE(st.is_ok());
    char buf[64];
    // All write ends in this process are closed by now, so a read returns 0 instead of blocking if
    // the child wrote nothing. A failed read gives -1, which the max turns into an empty string.
    ssize_t n1 = ::read(out_pipe[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n1, 0))), "err\n");
    ssize_t n2 = ::read(err_pipe[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n2, 0))), "out\n");
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
  });
}

TEST(Command, NothingLeaksIntoTheChild) {
  // Descriptors this process holds (all close-on-exec, as the library makes them).
  zorv::sys::unix_::pipe::Pipes held = zorv::sys::unix_::pipe::anon_pipe().unwrap();
  zorv::fs::File file = zorv::fs::File::open(zorv::path::Path("/proc/self/status")).unwrap();
  std::string expected = "0 1 2 ";
  // A std::set iterates in ascending order, matching the helper's sorted list. If the test runner
  // passed on descriptor 5, the text becomes "0 1 2 5 ".
  for (int fd : inheritable_fds()) expected += std::to_string(fd) + " ";
  on_both_routes([&](bool) {
    // stdin is piped as well, so pipes exist for all three streams and any end left open in the
    // child would appear as an extra number.
    proc::Output out = helper("fds").stdin(proc::Stdio::piped()).output().unwrap();
    EXPECT_TRUE(out.status.success()) << text(out.stderr);
    EXPECT_EQ(helper_line(text(out.stdout), "FDS:"), expected);
  });

  // No blocked signal and SIGPIPE at its default, whatever this thread has.
  sigset_t block, old;
  // A blocked signal mask and ignored signals both survive exec, so they are set here on purpose
  // to show that the child does not get them.
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  struct sigaction ign = {}, prev;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &prev);
  on_both_routes([](bool) {
    proc::Output out = proc::Command("grep").args({"-E", "^Sig(Blk|Ign)", "/proc/self/status"}).output().unwrap();
    const std::string t = text(out.stdout);
    EXPECT_NE(t.find("SigBlk:\t0000000000000000"), std::string::npos) << t;
    const size_t at = t.find("SigIgn:\t");
    ASSERT_NE(at, std::string::npos);
    // The tag "SigIgn:" and its tab take 8 characters, and the mask that follows is 16 hex digits.
    const unsigned long long ignored = std::stoull(t.substr(at + 8, 16), nullptr, 16);
    // Signal n is bit n - 1, so SIGPIPE, 13, is bit 12 or 0x1000. Only this bit is tested, since
    // other signals may be ignored for reasons outside this test.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << t;
  });
  sigaction(SIGPIPE, &prev, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(Command, PreExecCallbacks) {
  // In order, before exec, in the child (they take the fork path).
  proc::Output out = proc::Command("sh")
                         .args({"-c", "printf c"})
                         .pre_exec([]() -> zorv::io::Result<zorv::Unit> {
                           (void)!::write(1, "a", 1);
                           // Ok lets the next callback run and then the exec. The letter goes out
                           // with write() because stdio text still buffered would be lost at exec.
                           return zorv::Ok();
                         })
                         .pre_exec([]() -> zorv::io::Result<zorv::Unit> {
                           (void)!::write(1, "b", 1);
                           return zorv::Ok();
                         })
                         .output()
                         .unwrap();
  EXPECT_EQ(zorv::sys::unix_::process::internal::last_route(), Route::ForkExec);
  // "a" and "b" come from the callbacks and "c" from the program. They land in the captured
  // output, so the child's streams are already in place when the callbacks run.
  EXPECT_EQ(text(out.stdout), "abc");

  struct Case {
    int make;  // an OS error number, or 0 for an error without one
    int expected;
  };
  // An error with an OS number reaches the parent with that number; one without a number arrives
  // as EINVAL.
  for (Case c : {Case{EPERM, EPERM}, Case{ENOSPC, ENOSPC}, Case{0, EINVAL}}) {
    zorv::io::Result<proc::Child> r = proc::Command("/bin/true")
                                          .pre_exec([c]() -> zorv::io::Result<zorv::Unit> {
                                            if (c.make != 0) return zorv::Err(zorv::io::Error::from_raw_os_error(c.make));
                                            return zorv::Err(zorv::io::Error(zorv::io::ErrorKind::Other));
                                          })
                                          .spawn();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().raw_os_error().unwrap(), c.expected);
  }
}

TEST(Command, BuilderQueriesAndDebug) {
  proc::Command c("echo");
  c.args({"a b", "c"}).env("Z", "1").env_remove("A").current_dir("/tmp");
  EXPECT_EQ(c.get_program(), zorv::Str("echo"));
  std::vector<std::string> args;
  zorv::process::CommandArgs it = c.get_args();
  EXPECT_EQ(it.len(), 2u);
  for (zorv::ffi::OsStr a : it) args.push_back(std::string(a.to_str().unwrap()));
  EXPECT_EQ(args, (std::vector<std::string>{"a b", "c"}));
  std::vector<std::string> envs;
  // The value is optional: a variable marked for removal is listed without one and becomes the
  // bare name "A". It comes before "Z=1" although it was added later, as the list is ordered by
  // name.
  for (auto [k, v] : c.get_envs()) envs.push_back(std::string(k.to_str().unwrap()) + (v ? "=" + std::string(v->to_str().unwrap()) : ""));
  EXPECT_EQ(envs, (std::vector<std::string>{"A", "Z=1"}));
  EXPECT_EQ(c.get_current_dir().unwrap(), zorv::path::Path("/tmp"));
  EXPECT_EQ(fmt_s(zorv::format("{:?}", c)), "\"echo\" \"a b\" \"c\"");
  c.arg0("my-echo");
  // Once arg0 differs from the program, Debug puts the real program in brackets and shows arg0 in
  // its place.
  EXPECT_EQ(fmt_s(zorv::format("{:?}", c)), "[\"echo\"] \"my-echo\" \"a b\" \"c\"");
  EXPECT_EQ(fmt_s(zorv::format("{:?}", proc::Stdio::null())), "Stdio { .. }");

  // arg0 is what the program sees as its name.
  proc::Output sh = proc::Command("sh").arg0("my-shell").args({"-c", "echo $0"}).output().unwrap();
  // With -c and no further operands, the shell's `$0` is its own argv[0].
  EXPECT_EQ(text(sh.stdout), "my-shell\n");
  // A working directory.
  proc::Output pwd = proc::Command("pwd").current_dir("/").output().unwrap();
  EXPECT_EQ(text(pwd.stdout), "/\n");
  EXPECT_EQ(proc::id(), zorv::u32(::getpid()));
  EXPECT_EQ(proc::parent_id(), zorv::u32(::getppid()));
}

// Threads that change the environment while others spawn children: each child sees a
// whole environment, and no spawn fails.
TEST(Command, ConcurrentSpawnsAndEnvironmentChanges) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([t] {
      // Each thread changes its own variable, so they contend for the environment as a whole and
      // not for one entry.
      const std::string name = "ZORV_PROC_CONC_" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 50 and start again: i = 49 gives 50 and i = 50 gives 1.
        zorv::env::set_var(name.c_str(), std::string(size_t(i % 50 + 1), 'v').c_str());
        if (i % 3 == 0) zorv::env::remove_var(name.c_str());
      }
    });
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 15; ++i) {
        proc::Command c("/bin/true");
        // Thread 0 spawns with the environment untouched, thread 1 with a changed one, and thread
        // 2 through fork because of its callback.
        if (t == 1) c.env("ZORV_CHILD", "x");
        if (t == 2) c.pre_exec([] { return zorv::io::Result<zorv::Unit>(zorv::Ok()); });
        zorv::io::Result<proc::ExitStatus> st = c.status();
        // The outcome is only counted here and checked once after the joins; the counter is atomic
        // because three threads add to it.
        if (st.is_err() || !st.value().success()) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}
