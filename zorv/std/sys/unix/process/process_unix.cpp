/*
 * Turns a prepared Command into a running child, or into this very process, and collects the
 * child's exit status. spawn checks for NUL bytes, builds the streams and offers the command to
 * try_posix_spawn; a None from there, unlike an error, means go on to the fork path. On that path
 * the child runs do_exec while the parent blocks on a pipe whose outcome tells a started program
 * from a failed one. exec runs the same do_exec without forking. The environment lock covers every
 * point where the environment pointer is read for a child or swapped.
 */
#include "zorv/std/sys/unix/process/process_unix.hpp"

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys/unix/cvt.hpp"
#include "zorv/std/sys/unix/os.hpp"
#include "zorv/std/sys/unix/weak.hpp"

namespace zorv::sys::unix_::process {

// ---- waiting and killing -------------------------------------------------------

io::Result<Unit> Process::kill() {
  // Once the child has been reaped the kernel may give its id to an unrelated process, so a signal
  // sent then could hit a stranger.
  if (status_.is_some())
    return Err(io::Error(io::ErrorKind::InvalidInput, "invalid argument: can't kill an exited process"));
  ZORV_TRY(cvt(::kill(pid_, SIGKILL)));
  return Ok();
}

io::Result<ExitStatus> Process::wait() {
  if (status_.is_some()) return Ok(*status_);
  int word = 0;
  // A failure returns before status_ is set, so a later wait asks the kernel again.
  ZORV_TRY(cvt_r([&] { return int(::waitpid(pid_, &word, 0)); }));
  status_ = Some(ExitStatus(word));
  return Ok(*status_);
}

io::Result<Option<ExitStatus>> Process::try_wait() {
  if (status_.is_some()) return Ok(Some(*status_));
  int word = 0;
  const int r = ZORV_TRY(cvt(int(::waitpid(pid_, &word, WNOHANG))));
  // With WNOHANG, 0 means the child has not changed state; word was not filled in and must not be
  // turned into a status.
  if (r == 0) return Ok(Option<ExitStatus>(None));
  status_ = Some(ExitStatus(word));
  return Ok(Some(*status_));
}

// ---- spawning ------------------------------------------------------------------

namespace {

std::atomic<bool> FORCE_FORK{false};
// Per thread, so spawns running at the same time on other threads do not overwrite the answer.
thread_local internal::SpawnRoute LAST_ROUTE = internal::SpawnRoute::PosixSpawn;

io::Error nul_in_command() { return io::Error(io::ErrorKind::InvalidInput, "nul byte found in provided data"); }

// Runs in the child after fork (or in this process for `exec`): installs the
// streams, the identities, the directory and the signal state, runs the callbacks
// and execs. Returns the error number when something fails; never returns when the
// exec succeeds. Only system calls and the user's callbacks run here.
int do_exec(const Command& cmd, const ChildPipes& pipes, const CStringArray* envp) {
  const Option<int> fds[3] = {pipes.stdin_.fd(), pipes.stdout_.fd(), pipes.stderr_.fd()};
  // A stream without a descriptor is skipped and stays as inherited. The copy dup2 makes does not
  // carry the close-on-exec flag, so it survives the exec while a flagged source closes.
  for (int target = 0; target < 3; ++target) {
    if (fds[target].is_none()) continue;
    const int src = *fds[target];
    int r;
    do r = ::dup2(src, target);
    while (r == -1 && errno == EINTR);
    if (r == -1) return errno;
  }
  // Groups come before the user id: once setuid has given up root, setgid and setgroups would be
  // refused.
  if (Option<u32> gid = cmd.get_gid()) {
    if (::setgid(gid_t(*gid)) != 0) return errno;
  }
  if (const Option<Vec<u32>>& groups = cmd.get_groups(); groups.is_some()) {
    static_assert(sizeof(gid_t) == sizeof(u32));
    if (::setgroups(groups->len(), reinterpret_cast<const gid_t*>(groups->data())) != 0) return errno;
  }
  if (Option<u32> uid = cmd.get_uid()) {
    // Drop the supplementary groups of this process unless the caller chose them;
    // without the privilege to do so this fails, and setuid then decides.
    if (cmd.get_groups().is_none()) (void)::setgroups(0, nullptr);
    if (::setuid(uid_t(*uid)) != 0) return errno;
  }
  if (const Option<CString>& dir = cmd.cwd_cstr(); dir.is_some()) {
    if (::chdir(dir->as_ptr()) != 0) return errno;
  }
  // The signal mask survives an exec, so signals blocked in the spawning thread would stay blocked
  // in the new program. pthread_sigmask returns its error number instead of setting errno.
  sigset_t set;
  if (::sigemptyset(&set) != 0) return errno;
  if (const int r = ::pthread_sigmask(SIG_SETMASK, &set, nullptr); r != 0) return r;
  // An exec resets handlers to the default but keeps ignored signals ignored, so an ignored
  // SIGPIPE has to be restored explicitly.
  if (::signal(SIGPIPE, SIG_DFL) == SIG_ERR) return errno;
  // The callbacks run last and so see the final streams, ids and directory. The first failure ends
  // the attempt; an error without an OS code becomes EINVAL, since only a number can be handed
  // back.
  for (const PreExecFn& f : cmd.closures()) {
    io::Result<Unit> r = f.call();
    if (r.is_err()) {
      Option<i32> code = r.error().raw_os_error();
      return code.is_some() ? *code : EINVAL;
    }
  }
  char** old_env = nullptr;
  // execvp takes both the environment and the PATH it searches from the process's environment
  // pointer, so swapping it makes the child's own PATH count.
  if (envp != nullptr) old_env = os::set_environ(const_cast<char**>(envp->as_ptr()));
  ::execvp(cmd.get_program_cstr().as_ptr(), cmd.get_argv().as_ptr());
  // Saved first, because restoring the environment may disturb errno. The restore matters to exec,
  // whose process lives on after a failure while the array behind envp is freed.
  const int e = errno;
  if (envp != nullptr) (void)os::set_environ(old_env);
  return e;
}

// Destroys a posix_spawn object on every way out.
template <class T, int (*Destroy)(T*)>
struct SpawnObject {
  T value;
  // Set only after the init call succeeded; destroying an object that was never initialised is
  // undefined.
  bool live = false;
  ~SpawnObject() {
    if (live) (void)Destroy(&value);
  }
};

// The posix_spawn functions return the error number directly and do not report through errno.
io::Result<Unit> check_spawn(int code) {
  if (code == 0) return Ok();
  return Err(io::Error::from_raw_os_error(code));
}

// The posix_spawnp path; none when the command needs the fork path.
io::Result<Option<Process>> try_posix_spawn(const Command& cmd, const ChildPipes& pipes, const CStringArray* envp) {
  if (cmd.get_gid().is_some() || cmd.get_uid().is_some() || cmd.get_groups().is_some()) return Ok(Option<Process>(None));
  // posix_spawnp searches the PATH of this process, not the child's.
  const Slice<const u8> program = cmd.get_program_cstr().as_bytes();
  // A name containing a slash is not searched for: with a changed PATH, "ls" needs the fork path
  // but "/bin/ls" does not.
  if (cmd.env().have_changed_path() && (program.len() == 0 || std::memchr(program.data(), '/', program.len()) == nullptr))
    return Ok(Option<Process>(None));
  if (!cmd.closures().is_empty()) return Ok(Option<Process>(None));
  if (FORCE_FORK.load(std::memory_order_relaxed)) return Ok(Option<Process>(None));
  // Before 2.24 the C library's posix_spawn did not report exec failures.
  const Option<os::GlibcVersion> version = os::glibc_version();
  // An unknown version counts as too old: 2.23 or none takes the fork path, 2.24 stays here.
  if (version.is_none() || *version < os::GlibcVersion{2, 24}) return Ok(Option<Process>(None));
  using AddChdir = int (*)(posix_spawn_file_actions_t*, const char*);
  static constinit weak::Weak ADDCHDIR("posix_spawn_file_actions_addchdir_np");
  Option<AddChdir> addchdir;
  if (cmd.cwd_cstr().is_some()) {
    addchdir = ADDCHDIR.get_as<AddChdir>();
    if (addchdir.is_none()) return Ok(Option<Process>(None));
  }

  SpawnObject<posix_spawnattr_t, ::posix_spawnattr_destroy> attrs;
  SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_destroy> actions;
  ZORV_TRY(check_spawn(::posix_spawnattr_init(&attrs.value)));
  attrs.live = true;
  ZORV_TRY(check_spawn(::posix_spawn_file_actions_init(&actions.value)));
  actions.live = true;

  const Option<int> fds[3] = {pipes.stdin_.fd(), pipes.stdout_.fd(), pipes.stderr_.fd()};
  // The child performs file actions in the order added, so the streams are in place before the
  // directory changes, as in do_exec.
  for (int target = 0; target < 3; ++target)
    if (fds[target].is_some()) ZORV_TRY(check_spawn(::posix_spawn_file_actions_adddup2(&actions.value, *fds[target], target)));
  if (addchdir.is_some()) ZORV_TRY(check_spawn((*addchdir)(&actions.value, cmd.cwd_cstr()->as_ptr())));

  // One set serves twice: empty as the child's mask, then holding SIGPIPE as the signals to reset.
  // Both attributes are ignored unless their flags are set below.
  sigset_t set;
  if (::sigemptyset(&set) != 0) return Err(io::Error::last_os_error());
  ZORV_TRY(check_spawn(::posix_spawnattr_setsigmask(&attrs.value, &set)));
  if (::sigaddset(&set, SIGPIPE) != 0) return Err(io::Error::last_os_error());
  ZORV_TRY(check_spawn(::posix_spawnattr_setsigdefault(&attrs.value, &set)));
  ZORV_TRY(check_spawn(::posix_spawnattr_setflags(&attrs.value, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)));

  pid_t pid = 0;
  int r;
  {
    os::EnvLockGuard guard = os::env_lock();
    char* const* env = envp != nullptr ? envp->as_ptr() : os::environ_();
    r = ::posix_spawnp(&pid, cmd.get_program_cstr().as_ptr(), &actions.value, &attrs.value, cmd.get_argv().as_ptr(), env);
  }
  LAST_ROUTE = internal::SpawnRoute::PosixSpawn;
  ZORV_TRY(check_spawn(r));
  return Ok(Some(Process(i32(pid))));
}

// Reaps a child whose exec failed; a failure here leaves nothing sensible to do.
void reap(Process& p) {
  if (p.wait().is_err()) ZORV_PANIC("wait() should either return Ok or panic");
}

// The child's side of the fork path: never returns.
[[noreturn]] void child_after_fork(const Command& cmd, const ChildPipes& pipes, const CStringArray* envp, int read_end,
                                   int write_end) {
  (void)::close(read_end);
  const int code = do_exec(cmd, pipes, envp);
  // Error 2 travels as 0, 0, 0, 2, 'N', 'O', 'E', 'X'. A pipe write this small is atomic, so the
  // parent does not see it in pieces.
  const u8 bytes[8] = {u8(u32(code) >> 24), u8(u32(code) >> 16), u8(u32(code) >> 8), u8(u32(code)), 'N', 'O', 'E', 'X'};
  ssize_t n;
  do n = ::write(write_end, bytes, sizeof bytes);
  while (n == -1 && errno == EINTR);
  if (n != ssize_t(sizeof bytes)) {
    static const char MSG[] = "fatal runtime error: assertion failed: output.write(&bytes).is_ok()\n";
    (void)!::write(2, MSG, sizeof MSG - 1);
    ::abort();
  }
  ::_exit(1);
}

}  // namespace

io::Result<Spawned> spawn(const Command& cmd, const Stdio& default_, bool needs_stdin) {
  bool saw_nul = cmd.saw_nul();
  Option<CStringArray> envp = cmd.capture_env(saw_nul);
  // Tested only after capture_env, which can also raise the flag, and before setup_io, so a
  // rejected command opens no streams.
  if (saw_nul) return Err(nul_in_command());
  std::pair<StdioPipes, ChildPipes> io = ZORV_TRY(cmd.setup_io(default_, needs_stdin));
  const CStringArray* env = envp.is_some() ? &*envp : nullptr;

  // An error from posix_spawnp returns here and is not retried with fork.
  if (Option<Process> p = ZORV_TRY(try_posix_spawn(cmd, io.second, env)))
    return Ok(Spawned{std::move(*p), std::move(io.first)});

  pipe::Pipes err = ZORV_TRY(pipe::anon_pipe());
  pid_t pid;
  {
    // After the fork both processes leave this scope, each releasing its own copy of the lock.
    os::EnvLockGuard guard = os::env_lock();
    pid = ::fork();
  }
  if (pid == -1) return Err(io::Error::last_os_error());
  if (pid == 0) child_after_fork(cmd, io.second, env, err.read.fd().raw(), err.write.fd().raw());
  LAST_ROUTE = internal::SpawnRoute::ForkExec;

  { pipe::AnonPipe write_end = std::move(err.write); }  // only the child writes
  Process p{i32(pid)};
  u8 bytes[8];
  // The parent's write end had to be closed first; otherwise this read would never see end of file
  // and would wait forever.
  for (;;) {
    io::Result<usize> n = err.read.read(Slice<u8>(bytes, sizeof bytes));
    // End of file means the exec succeeded and closed the child's write end without a report.
    if (n.is_ok() && n.value() == 0) return Ok(Spawned{std::move(p), std::move(io.first)});
    if (n.is_ok() && n.value() == 8) {
      static const u8 NOEX[4] = {'N', 'O', 'E', 'X'};
      const Slice<const u8> tail(bytes + 4, 4);
      const Slice<const u8> expected(NOEX, 4);
      if (std::memcmp(bytes + 4, NOEX, 4) != 0) {
        const Slice<const u8> all(bytes, 8);
        panicking::assert_failed_typed(true, tail, expected,
                                       panicking::assert_message("Validation on the CLOEXEC pipe failed: {:?}", all),
                                       panic::Location::caller());
      }
      // Undoes the child's packing: 0, 0, 0, 2 gives 2. The child exits right after writing, so
      // the reap that follows is short.
      const i32 code = i32((u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]));
      reap(p);
      return Err(io::Error::from_raw_os_error(code));
    }
    if (n.is_err() && n.error().is_interrupted()) continue;
    // Reap before panicking, so that no zombie is left behind.
    reap(p);
    if (n.is_err()) ZORV_PANIC("the CLOEXEC pipe failed: {:?}", n.error());
    ZORV_PANIC("short read on the CLOEXEC pipe");
  }
}

io::Error exec(const Command& cmd) {
  bool saw_nul = cmd.saw_nul();
  Option<CStringArray> envp = cmd.capture_env(saw_nul);
  if (saw_nul) return nul_in_command();
  io::Result<std::pair<StdioPipes, ChildPipes>> io = cmd.setup_io(Stdio::inherit(), true);
  if (io.is_err()) return std::move(io.error());
  int code;
  {
    os::EnvLockGuard guard = os::env_lock();
    // The lock is held because do_exec swaps this process's own environment. After a failure only
    // that pointer is put back; streams, ids, directory and signal state already changed stay
    // changed.
    code = do_exec(cmd, io.value().second, envp.is_some() ? &*envp : nullptr);
  }
  return io::Error::from_raw_os_error(code);
}

namespace internal {
void force_fork_exec(bool force) { FORCE_FORK.store(force, std::memory_order_relaxed); }
SpawnRoute last_route() { return LAST_ROUTE; }
}  // namespace internal

}  // namespace zorv::sys::unix_::process
