// Runs a test program (built from tests/programs/<name>.cpp into
// ZORV_PROGRAM_DIR/prog_<name>) in a child process and collects what a user sees:
// standard output, standard error, and how the process ended.
//
//   Run r = run_program("exit_status", {.args = {"3"}});
//   EXPECT_EQ(r.exit_code(), 3);
//
// The child gets the parent's environment without ZORV_* variables, plus `env`
// ("NAME=value", replacing an inherited NAME).
// Standard input is /dev/null. `close_fds` are closed in the child before exec;
// `stdout_reader_gone` makes standard output a pipe whose read end is already
// closed (writes fail with EPIPE, or kill by SIGPIPE).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace harness {

struct Options {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<int> close_fds;
  bool stdout_reader_gone = false;
  // Standard input: this file, or a pipe holding these bytes (at most 64 KiB), or
  // else /dev/null.
  std::string stdin_file;
  std::string stdin_data;
};

struct Run {
  std::string out;
  std::string err;
  int status = 0;  // as from waitpid
  bool timed_out = false;

  bool exited() const { return WIFEXITED(status); }
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  int signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
  // For failure messages.
  std::string describe() const {
    std::string s = exited() ? "exited " + std::to_string(exit_code())
                             : "killed by signal " + std::to_string(signal());
    if (timed_out) s += " (timed out)";
    return s + "\n--- stdout ---\n" + out + "\n--- stderr ---\n" + err;
  }
};

inline std::string program_path(const std::string& name) { return std::string(ZORV_PROGRAM_DIR) + "/prog_" + name; }

inline Run run_program(const std::string& name, const Options& opt = {}) {
  std::string path = program_path(name);
  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), opt.args.begin(), opt.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  // `opt.env` entries replace inherited ones of the same name.
  auto overridden = [&](const char* e) {
    for (const std::string& o : opt.env) {
      size_t eq = o.find('=');
      if (eq != std::string::npos && std::strncmp(e, o.c_str(), eq + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ZORV_", 5) != 0 && !overridden(*e)) env_s.emplace_back(*e);
  env_s.insert(env_s.end(), opt.env.begin(), opt.env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) abort();
  if (opt.stdout_reader_gone) {
    close(out[0]);
    out[0] = -1;
  }
  int in = -1;
  if (!opt.stdin_file.empty()) {
    in = open(opt.stdin_file.c_str(), O_RDONLY | O_CLOEXEC);
  } else if (!opt.stdin_data.empty()) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) abort();
    if (write(p[1], opt.stdin_data.data(), opt.stdin_data.size()) != ssize_t(opt.stdin_data.size())) abort();
    close(p[1]);
    in = p[0];
  }
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    signal(SIGPIPE, SIG_DFL);
    dup2(in >= 0 ? in : open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : opt.close_fds) close(fd);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (in >= 0) close(in);

  Run r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<pollfd> fds;
  if (out[0] >= 0) fds.push_back({out[0], POLLIN, 0});
  fds.push_back({err[0], POLLIN, 0});
  while (!fds.empty()) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds.data(), fds.size(), left);
    if (n < 0 && errno == EINTR) continue;
    for (size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (fds[i].fd == err[0] ? r.err : r.out).append(buf, size_t(got));
        ++i;
      } else if (got < 0 && errno == EINTR) {
        ++i;
      } else {
        fds.erase(fds.begin() + long(i));
      }
    }
  }
  if (out[0] >= 0) close(out[0]);
  close(err[0]);
  while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
  }
  return r;
}

}  // namespace harness
