// Processes and the environment against what a C++ user would call instead:
//
//   spawn (posix_spawn path): Command("/bin/true").status() vs posix_spawn + waitpid
//   spawn (fork path):        the same with a no-op pre_exec callback (which needs
//                             fork) vs fork + execve + waitpid
//   output:                   Command::output() of a child writing 100 MB to its
//                             standard output vs a pipe, posix_spawn and a read(2)
//                             loop into a growing buffer, then waitpid
//   var:                      env::var("HOME") (lock, copy, UTF-8 check) vs getenv +
//                             copying the value into a std::string
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorv/std/env.hpp"
#include "zorv/std/process.hpp"

// Pairs each zorv call with a hand-written POSIX or C library sequence that does comparable work,
// so that the two times can be compared directly. The process benchmarks start a child and reap it
// within one iteration, so no child outlives the iteration that made it. Setup that can be reused,
// such as the Command or the argv array, is built before the timed loop. The output pair also
// checks the byte count, so a truncated run aborts instead of reporting a fast time.
extern "C" char** environ;

namespace {

// The byte count here is repeated in the length checks and in SetBytesProcessed of both output
// benchmarks, so all of them must change together.
constexpr const char* BIG = "head -c 100000000 /dev/zero";

void BM_spawn_posix_zorv(benchmark::State& state) {
  zorv::process::Command cmd("/bin/true");
  for (auto _ : state) {
    zorv::process::ExitStatus st = cmd.status().unwrap();
    benchmark::DoNotOptimize(st);
  }
}
// Wall-clock time is needed because the parent mostly sleeps while the child runs, and its own CPU
// time would leave that wait out.
BENCHMARK(BM_spawn_posix_zorv)->UseRealTime();

void BM_spawn_posix_peer(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid;
    // posix_spawn returns an error number instead of setting errno, and pid is only meaningful
    // when that number is 0.
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) std::abort();
    int st;
    waitpid(pid, &st, 0);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_spawn_posix_peer)->UseRealTime();

void BM_spawn_fork_zorv(benchmark::State& state) {
  zorv::process::Command cmd("/bin/true");
  cmd.pre_exec([] { return zorv::io::Result<zorv::Unit>(zorv::Ok()); });
  for (auto _ : state) {
    zorv::process::ExitStatus st = cmd.status().unwrap();
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_spawn_fork_zorv)->UseRealTime();

void BM_spawn_fork_peer(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      // execve returns only on failure. The child must then leave through _exit, or it would go on
      // running the benchmark loop as a second copy of the parent, and exit would run handlers and
      // flush buffers inherited from it.
      execve("/bin/true", argv, environ);
      _exit(127);
    }
    int st;
    waitpid(pid, &st, 0);
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_spawn_fork_peer)->UseRealTime();

void BM_output_100mb_zorv(benchmark::State& state) {
  zorv::process::Command cmd("sh");
  cmd.args({"-c", BIG});
  for (auto _ : state) {
    zorv::process::Output out = cmd.output().unwrap();
    if (out.stdout.len() != 100000000) std::abort();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100000000);
}
BENCHMARK(BM_output_100mb_zorv)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_output_100mb_peer(benchmark::State& state) {
  char a0[] = "sh", a1[] = "-c";
  std::string script = BIG;
  char* argv[] = {a0, a1, script.data(), nullptr};
  for (auto _ : state) {
    int p[2];
    // O_CLOEXEC closes both original pipe ends when the child execs. The copy that dup2 makes at
    // descriptor 1 does not inherit the flag, so it stays open as standard output.
    if (pipe2(p, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    pid_t pid;
    if (posix_spawnp(&pid, "sh", &fa, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its write end before reading: while any write end is open, read never
    // reports end of file and the loop below would hang.
    close(p[1]);
    std::vector<char> buf;
    size_t len = 0;
    for (;;) {
      // Growing whenever the buffer is full keeps the requested size above zero, so a read of 0
      // can only mean end of file. From 8192, fourteen doublings reach 134217728 bytes, the first
      // size that holds the whole output.
      if (len == buf.size()) buf.resize(buf.empty() ? 8192 : buf.size() * 2);
      ssize_t n = read(p[0], buf.data() + len, buf.size() - len);
      // An error ends the loop just as end of file does; the length check after waitpid catches
      // the short result.
      if (n <= 0) break;
      len += size_t(n);
    }
    close(p[0]);
    int st;
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &st, 0);
    if (len != 100000000) std::abort();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100000000);
}
BENCHMARK(BM_output_100mb_peer)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_var_home_zorv(benchmark::State& state) {
  for (auto _ : state) {
    zorv::Result<zorv::String, zorv::env::VarError> v = zorv::env::var("HOME");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_var_home_zorv);

void BM_var_home_peer(benchmark::State& state) {
  for (auto _ : state) {
    const char* v = std::getenv("HOME");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    std::string copy = v ? std::string(v) : std::string();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_var_home_peer);

// The lookup alone, without the copy, shows how much of the peer's time is spent building the
// string.
void BM_var_home_getenv_only(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::getenv("HOME"));
}
BENCHMARK(BM_var_home_getenv_only);

}  // namespace

BENCHMARK_MAIN();
