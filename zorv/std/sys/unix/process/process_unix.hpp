// Creating and controlling child processes on this platform.
//
//   io::Result<Spawned> s = spawn(cmd, Stdio::inherit(), true);
//   io::Result<ExitStatus> st = s.value().process.wait();
//
// A child is created with posix_spawnp when nothing has to run between fork and exec
// (no user or group ids, no pre-exec callbacks, the program found through this
// process's PATH, a C library of at least 2.24, and posix_spawn_file_actions_addchdir_np
// when a working directory is set); otherwise with fork and execvp, a failed exec
// being reported back through a close-on-exec pipe as 8 bytes: the error number,
// big-endian, and "NOEX". Either way a failed exec is an ordinary error carrying the
// child's errno, after the child has been reaped. `ENV_LOCK` is held across the fork
// (or posix_spawnp), so the environment handed to the child is never half-changed.
// The child starts with no signal blocked and SIGPIPE at its default action.
#pragma once

#include "zorv/std/sys/unix/process/process_common.hpp"

namespace zorv::sys::unix_::process {

// A child: its id and, after the first successful wait, its status.
class ZORV_API Process {
 public:
  explicit Process(i32 pid) : pid_(pid) {}
  u32 id() const { return u32(pid_); }
  // SIGKILL. After a successful wait this is the InvalidInput error "invalid
  // argument: can't kill an exited process"; a child that ended but was not waited
  // for is still signalled without error.
  io::Result<Unit> kill();
  // waitpid(pid, 0), retried on EINTR; the status is kept and returned again later.
  io::Result<ExitStatus> wait();
  // waitpid(pid, WNOHANG): none while the child runs.
  io::Result<Option<ExitStatus>> try_wait();

 private:
  i32 pid_;
  Option<ExitStatus> status_;
};

struct Spawned {
  Process process;
  StdioPipes pipes;
};

// Starts the command. `default_` is the choice for streams the command leaves unset
// (stdin only when `needs_stdin`, otherwise Null). Fails with InvalidInput "nul byte
// found in provided data" before creating anything when a text of the command (or an
// environment entry) holds a NUL byte.
io::Result<Spawned> spawn(const Command& cmd, const Stdio& default_, bool needs_stdin);

// Replaces this process with the command (streams left unset are inherited). Returns
// only on failure, with the error.
io::Error exec(const Command& cmd);

namespace internal {
// Which way children are created.
enum class SpawnRoute : u8 { PosixSpawn, ForkExec };
// Makes every later spawn of the process take the fork path (tests use it to cover
// both paths).
void force_fork_exec(bool force);
// The route of the calling thread's last spawn that got as far as creating a child.
SpawnRoute last_route();
}  // namespace internal

}  // namespace zorv::sys::unix_::process
