// Child processes, ending this process, and how main's result becomes the exit
// status.
//
//   zorv::process::Command cmd("tr");
//   cmd.arg("a-z").arg("A-Z").stdin(zorv::process::Stdio::piped()).stdout(zorv::process::Stdio::piped());
//   zorv::process::Child child = cmd.spawn().unwrap();
//   child.stdin->write_all("hello\n");
//   zorv::process::Output out = std::move(child).wait_with_output().unwrap();
//   // out.stdout is "HELLO\n", out.status.success() is true
//
//   zorv::process::Output o = zorv::process::Command("ls").arg("-l").output().unwrap();
//   zorv::process::ExitStatus st = zorv::process::Command("true").status().unwrap();
//
// A `Command` is a builder: the program (searched in PATH when it has no '/'), its
// arguments, changes to the environment it inherits (`env`, `env_remove`,
// `env_clear`), a working directory, what each standard stream is (`Stdio`:
// inherit, null, piped, a file or descriptor, another child's pipe), user and group
// ids and callbacks run in the child before exec (`pre_exec`). Building never fails;
// a NUL byte anywhere makes the spawn fail with InvalidInput "nul byte found in
// provided data", creating nothing. A missing program, a failing chdir, a failing
// callback and the like are errors carrying the child's OS error number. One command
// can spawn any number of children.
//
// `spawn()` inherits all three streams unless told otherwise; `output()` pipes
// standard output and error and gives standard input /dev/null; `status()` inherits
// them. The child gets only descriptors 0, 1 and 2 from the library (everything it
// opens is close-on-exec), starts with no signal blocked and SIGPIPE at its default,
// and is created under the environment lock, so it never sees a half-changed
// environment.
//
// Wait for every child you spawn (`wait`, `wait_with_output`, or `try_wait` until it
// reports a status): a `Child` that is destroyed does not kill or reap the process.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "zorv/core/result.hpp"
#include "zorv/std/env.hpp"
#include "zorv/std/fs.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/print.hpp"
#include "zorv/std/path.hpp"
#include "zorv/std/sys/unix/process/process_unix.hpp"

namespace zorv::process {

class ChildStdin;
template <int FD>
class ChildOutputPipe;
using ChildStdout = ChildOutputPipe<1>;
using ChildStderr = ChildOutputPipe<2>;

// What a standard stream of a child is. Debug: Stdio { .. }.
class ZORV_API Stdio {
 public:
  // The child shares this process's stream.
  static Stdio inherit() { return Stdio(sys::unix_::process::Stdio::inherit()); }
  // /dev/null (read for stdin, written for stdout and stderr).
  static Stdio null() { return Stdio(sys::unix_::process::Stdio::null()); }
  // A new pipe; the parent's end is in the `Child` (`stdin`, `stdout`, `stderr`).
  static Stdio piped() { return Stdio(sys::unix_::process::Stdio::make_pipe()); }
  // Takes ownership of a descriptor (not -1); the child gets a copy of it.
  static Stdio from_raw_fd(int fd) { return Stdio(sys::unix_::process::Stdio::fd(sys::unix_::fd::FileDesc(fd))); }
  // An open file.
  static Stdio from(fs::File&& f) {
    return Stdio(sys::unix_::process::Stdio::fd(sys::unix_::fd::FileDesc(std::move(f).into_raw_fd())));
  }
  // Another child's pipe end: connects two children.
  static Stdio from(ChildStdin&& s);
  static Stdio from(ChildStdout&& s);
  static Stdio from(ChildStderr&& s);

  Stdio(Stdio&&) noexcept = default;
  Stdio& operator=(Stdio&&) noexcept = default;
  sys::unix_::process::Stdio into_inner() && { return std::move(inner_); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Stdio { .. }"); }

 private:
  explicit Stdio(sys::unix_::process::Stdio&& s) : inner_(std::move(s)) {}
  sys::unix_::process::Stdio inner_;
};

// The parent's end of a child's standard input. Writes are one system call each;
// `flush` does nothing; destroying it closes the pipe (the child reads end of file).
// Debug: ChildStdin { .. }.
class ZORV_API ChildStdin final : public io::Write {
 public:
  explicit ChildStdin(sys::unix_::pipe::AnonPipe&& p) : inner_(std::move(p)) {}
  ChildStdin(ChildStdin&&) noexcept = default;
  ChildStdin& operator=(ChildStdin&&) noexcept = default;
  io::Result<usize> write(Slice<const u8> buf) override { return inner_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override { return inner_.write_vectored(bufs); }
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }
  using io::Write::write_all;
  io::Result<Unit> write_all(Str s) { return write_all(Slice<const u8>(s.bytes(), s.len())); }
  int as_raw_fd() const { return inner_.fd().raw(); }
  int into_raw_fd() && { return std::move(inner_).into_fd().into_raw(); }
  sys::unix_::pipe::AnonPipe into_inner() && { return std::move(inner_); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("ChildStdin { .. }"); }

 private:
  sys::unix_::pipe::AnonPipe inner_;
};

// The parent's end of a child's standard output (`ChildStdout`, FD 1) or standard
// error (`ChildStderr`, FD 2): reads are one system call each; destroying it closes
// the pipe. Debug: ChildStdout { .. } or ChildStderr { .. }.
template <int FD>
class ZORV_API ChildOutputPipe final : public io::Read {
 public:
  explicit ChildOutputPipe(sys::unix_::pipe::AnonPipe&& p) : inner_(std::move(p)) {}
  ChildOutputPipe(ChildOutputPipe&&) noexcept = default;
  ChildOutputPipe& operator=(ChildOutputPipe&&) noexcept = default;
  io::Result<usize> read(Slice<u8> buf) override { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override { return inner_.read_vectored(bufs); }
  bool is_read_vectored() const override { return true; }
  io::Initializer initializer() const override { return io::Initializer::nop(); }
  int as_raw_fd() const { return inner_.fd().raw(); }
  int into_raw_fd() && { return std::move(inner_).into_fd().into_raw(); }
  sys::unix_::pipe::AnonPipe into_inner() && { return std::move(inner_); }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.write_str(FD == 1 ? "ChildStdout { .. }" : "ChildStderr { .. }");
  }

 private:
  sys::unix_::pipe::AnonPipe inner_;
};

// How a child ended: the status word of waitpid. `code()` is the exit code of a child
// that exited, `signal()` the signal that ended it. Display "exit code: 3" or
// "signal: 9".
class ZORV_API ExitStatus {
 public:
  explicit ExitStatus(sys::unix_::process::ExitStatus s) : inner_(s) {}
  // A status from a raw waitpid word.
  static ExitStatus from_raw(i32 word) { return ExitStatus(sys::unix_::process::ExitStatus(word)); }
  i32 into_raw() const { return inner_.into_raw(); }
  // The child exited with code 0.
  bool success() const { return inner_.success(); }
  Option<i32> code() const { return inner_.code(); }
  Option<i32> signal() const { return inner_.signal(); }
  friend bool operator==(ExitStatus, ExitStatus) = default;
  fmt::Result fmt_display(fmt::Formatter& f) const { return inner_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  sys::unix_::process::ExitStatus inner_;
};

// What `output()` collects. Debug: Output { status: ..., stdout: "text", stderr: [255] }
// (a byte vector as text when it is valid UTF-8, else as its bytes).
struct ZORV_API Output {
  ExitStatus status;
  Vec<u8> stdout;
  Vec<u8> stderr;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// A running (or ended, not yet waited for) child process and the parent's ends of
// its piped streams. Debug: Child { stdin: ..., stdout: ..., stderr: ... }.
class ZORV_API Child {
 public:
  Child(sys::unix_::process::Process&& p, sys::unix_::process::StdioPipes&& pipes);
  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) noexcept = default;

  // The child's process id.
  u32 id() const { return handle_.id(); }
  // Sends SIGKILL. After a successful wait: InvalidInput "invalid argument: can't kill
  // an exited process".
  io::Result<Unit> kill() { return handle_.kill(); }
  // Closes `stdin` (so a child reading it sees end of file), then waits for the
  // child to end. Later calls give the same status.
  io::Result<ExitStatus> wait();
  // The status when the child has ended, none while it runs; does not block.
  io::Result<Option<ExitStatus>> try_wait();
  // Closes `stdin`, reads `stdout` and `stderr` to their end (both at once, so a child
  // filling either pipe never blocks), then waits. A read error panics with
  // "called `Result::unwrap()` on an `Err` value: " and the error.
  io::Result<Output> wait_with_output() &&;

  fmt::Result fmt_debug(fmt::Formatter& f) const;

  // The parent's ends of the piped streams (none for a stream that is not piped).
  Option<ChildStdin> stdin;
  Option<ChildStdout> stdout;
  Option<ChildStderr> stderr;

 private:
  sys::unix_::process::Process handle_;
};

// The arguments of a command after the first, as OS strings.
class ZORV_API CommandArgs {
 public:
  using Iterator = env::internal::NextIterator<CommandArgs, ffi::OsStr>;
  explicit CommandArgs(const sys::unix_::process::CStringArray& argv) : argv_(&argv), pos_(1) {}
  Option<ffi::OsStr> next() {
    if (pos_ >= argv_->len()) return None;
    return Some(ffi::OsStr::from_bytes((*argv_)[pos_++].as_bytes()));
  }
  usize len() const { return argv_->len() - pos_; }
  bool is_empty() const { return len() == 0; }
  std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

 private:
  const sys::unix_::process::CStringArray* argv_;
  usize pos_;
};

// The environment changes of a command in name order: (name, value) for a variable
// set, (name, none) for one removed.
class ZORV_API CommandEnvs {
 public:
  using Item = std::pair<ffi::OsStr, Option<ffi::OsStr>>;
  using Iterator = env::internal::NextIterator<CommandEnvs, Item>;
  explicit CommandEnvs(const sys::unix_::process::CommandEnv& env);
  Option<Item> next() {
    if (pos_ >= items_.len()) return None;
    return Some(items_[pos_++]);
  }
  usize len() const { return items_.len() - pos_; }
  bool is_empty() const { return len() == 0; }
  std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

 private:
  Vec<Item> items_;
  usize pos_ = 0;
};

// A builder for child processes (see the top of this file). Every setter returns the
// command, so calls chain.
class ZORV_API Command {
 public:
  template <env::internal::AsOsStr P>
  explicit Command(const P& program) : inner_(env::internal::to_os_str(program)) {}
  Command(Command&&) noexcept = default;
  Command& operator=(Command&&) noexcept = default;

  template <env::internal::AsOsStr A>
  Command& arg(const A& a) {
    inner_.arg(env::internal::to_os_str(a));
    return *this;
  }
  template <class Range>
    requires requires(const Range& r) { env::internal::to_os_str(*std::begin(r)); }
  Command& args(const Range& list) {
    for (const auto& a : list) inner_.arg(env::internal::to_os_str(a));
    return *this;
  }
  template <env::internal::AsOsStr A>
  Command& args(std::initializer_list<A> list) {
    for (const auto& a : list) inner_.arg(env::internal::to_os_str(a));
    return *this;
  }
  // The first argument the program sees (its name, by convention); the program run
  // is still the one given to the constructor.
  template <env::internal::AsOsStr A>
  Command& arg0(const A& a) {
    inner_.set_arg_0(env::internal::to_os_str(a));
    return *this;
  }
  // Sets a variable in the child's environment.
  template <env::internal::AsOsStr K, env::internal::AsOsStr V>
  Command& env(const K& key, const V& value) {
    inner_.env_mut().set(env::internal::to_os_str(key), env::internal::to_os_str(value));
    return *this;
  }
  // Several `env` calls: any range of (name, value) pairs.
  template <class Range>
  Command& envs(const Range& pairs) {
    for (const auto& [k, v] : pairs) env(k, v);
    return *this;
  }
  // Removes a variable from the child's environment.
  template <env::internal::AsOsStr K>
  Command& env_remove(const K& key) {
    inner_.env_mut().remove(env::internal::to_os_str(key));
    return *this;
  }
  // The child starts from an empty environment (plus later `env` calls).
  Command& env_clear() {
    inner_.env_mut().clear();
    return *this;
  }
  // The child's working directory. A relative program name is searched in PATH,
  // not in this directory.
  Command& current_dir(path::Path dir) {
    inner_.cwd(dir.as_os_str());
    return *this;
  }
  Command& stdin(Stdio s) {
    inner_.set_stdin(std::move(s).into_inner());
    return *this;
  }
  Command& stdout(Stdio s) {
    inner_.set_stdout(std::move(s).into_inner());
    return *this;
  }
  Command& stderr(Stdio s) {
    inner_.set_stderr(std::move(s).into_inner());
    return *this;
  }
  // setuid in the child (after dropping its supplementary groups, unless `groups`
  // chose them); needs the privilege.
  Command& uid(u32 id) {
    inner_.set_uid(id);
    return *this;
  }
  // setgid in the child; needs the privilege.
  Command& gid(u32 id) {
    inner_.set_gid(id);
    return *this;
  }
  // setgroups in the child with exactly these supplementary groups.
  Command& groups(Slice<const u32> ids) {
    inner_.set_groups(ids);
    return *this;
  }
  // Adds a callback that runs in the child after the streams, ids and directory are
  // set up, before exec: `io::Result<Unit> f()`. Its error fails the spawn (with the
  // error's OS code, or 22 when it has none). It runs in a copy of this process that
  // has only the calling thread: it must not take locks another thread may hold
  // (the allocator's included, in general) and should only make system calls.
  template <class F>
    requires std::is_invocable_r_v<io::Result<Unit>, F&>
  Command& pre_exec(F f) {
    inner_.pre_exec(sys::unix_::process::PreExecFn(std::move(f)));
    return *this;
  }

  // Starts the child; streams not chosen are inherited.
  io::Result<Child> spawn();
  // Runs the child to its end with stdout and stderr piped (unless chosen) and
  // stdin on /dev/null (unless chosen); returns what it wrote and its status.
  io::Result<Output> output();
  // Runs the child to its end with the streams inherited (unless chosen).
  io::Result<ExitStatus> status();
  // Replaces this process with the command; returns only on failure, with the error.
  // The environment lock is held while the program is started: callbacks must not
  // read or change variables through `env`.
  io::Error exec();

  ffi::OsStr get_program() const { return inner_.get_program(); }
  CommandArgs get_args() const { return CommandArgs(inner_.get_argv()); }
  CommandEnvs get_envs() const { return CommandEnvs(inner_.env()); }
  Option<path::Path> get_current_dir() const {
    Option<ffi::OsStr> d = inner_.get_cwd();
    if (d.is_none()) return None;
    return Some(path::Path(*d));
  }
  const sys::unix_::process::Command& as_inner() const { return inner_; }

  // "program" "arg1" ...; "[program] " first when the first argument differs.
  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }

 private:
  sys::unix_::process::Command inner_;
};

// This process's id.
ZORV_API u32 id();
// The id of this process's parent.
ZORV_API u32 parent_id();

// Runs the shutdown cleanup (`rt::cleanup` in zorv/std/rt.hpp: the at-exit queue among
// others), then the C library's exit(code), which runs the C exit handlers and the
// shared objects' finalisers. Destructors of objects on any thread's stack do not
// run. The parent sees the low 8 bits of `code`.
[[noreturn]] ZORV_API void exit(i32 code);

// The C library's abort(): SIGABRT, nothing flushed, no cleanup.
[[noreturn]] ZORV_API void abort();

// How a main function's result becomes the exit status: `report(value)` gives the
// status. Provided for `int` (the value itself), `Unit` (0) and `Result<T, E>`
// whose error has a Debug form (0 for Ok; for Err, "Error: {:?}\n" of the error on
// standard error and 1). A main returning void exits with 0. A program may
// specialise it for its own types.
template <class T>
struct Termination;

template <>
struct Termination<int> {
  static i32 report(int status) { return status; }
};
template <>
struct Termination<Unit> {
  static i32 report(Unit) { return 0; }
};
template <class T, class E>
  requires fmt::Implements<fmt::Debug, E>
struct Termination<Result<T, E>> {
  static i32 report(Result<T, E>&& r) {
    if (r.is_ok()) return 0;
    eprintln("Error: {:?}", r.error());
    return 1;
  }
};

}  // namespace zorv::process

namespace zorv::io {

// A child's pipes in `io::copy`: pipes, nothing queried (spliced, or a file is sent
// into the child's standard input with sendfile).
template <int FD>
struct CopyRead<process::ChildOutputPipe<FD>> : CopyReadFd {
  static CopyParams properties(process::ChildOutputPipe<FD>& p) {
    return CopyParams{FdMeta::pipe(), Some(p.as_raw_fd())};
  }
};
template <>
struct CopyWrite<process::ChildStdin> {
  static CopyParams properties(process::ChildStdin& p) { return CopyParams{FdMeta::pipe(), Some(p.as_raw_fd())}; }
};

}  // namespace zorv::io
