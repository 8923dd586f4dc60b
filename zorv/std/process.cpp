/*
 * Wraps the Unix process layer in the public types. A `Command` is launched with a default stream
 * kind, and the process handle and pipe ends that come back are moved into a `Child`. `spawn`
 * hands that `Child` to the caller, while `output` and `status` use it up at once. Both of those
 * end in `Child::wait`, which closes the `stdin` field before blocking.
 */
#include "zorv/std/process.hpp"

#include <cstdlib>

#include "zorv/core/str/converts.hpp"
#include "zorv/std/rt.hpp"
#include "zorv/std/sys/unix/init.hpp"
#include "zorv/std/sys/unix/os.hpp"

namespace zorv::process {

namespace sysp = sys::unix_::process;

void exit(i32 code) {
  // Must come first: `std::exit` does not return.
  rt::cleanup();
  std::exit(code);
}

void abort() { sys::unix_::abort_internal(); }

u32 id() { return sys::unix_::os::getpid(); }
u32 parent_id() { return sys::unix_::os::getppid(); }

// ---- streams -----------------------------------------------------------------------

Stdio Stdio::from(ChildStdin&& s) { return Stdio(sysp::Stdio::fd(std::move(s).into_inner().into_fd())); }
Stdio Stdio::from(ChildStdout&& s) { return Stdio(sysp::Stdio::fd(std::move(s).into_inner().into_fd())); }
Stdio Stdio::from(ChildStderr&& s) { return Stdio(sysp::Stdio::fd(std::move(s).into_inner().into_fd())); }

namespace {
// A byte vector as text when it is UTF-8, else as its bytes.
struct BytesOrText {
  const Vec<u8>& v;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    // One invalid byte switches the whole vector: 104, 105 prints as "hi", but 104, 255 prints as
    // [104, 255].
    zorv::Result<Str, str::Utf8Error> s = str::from_utf8(v.as_slice());
    if (s.is_ok()) return fmt::Debug<Str>::fmt(s.value(), f);
    return fmt::Debug<Vec<u8>>::fmt(v, f);
  }
};
}  // namespace

fmt::Result Output::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Output")
      .field("status", status)
      .field("stdout", BytesOrText{stdout})
      .field("stderr", BytesOrText{stderr})
      .finish();
}

// ---- children ----------------------------------------------------------------------

Child::Child(sysp::Process&& p, sysp::StdioPipes&& pipes) : handle_(std::move(p)) {
  if (pipes.stdin_.is_some()) stdin = Some(ChildStdin(std::move(*pipes.stdin_)));
  if (pipes.stdout_.is_some()) stdout = Some(ChildStdout(std::move(*pipes.stdout_)));
  if (pipes.stderr_.is_some()) stderr = Some(ChildStderr(std::move(*pipes.stderr_)));
}

io::Result<ExitStatus> Child::wait() {
  // Without this, a child that reads to end of file would never end and the wait would block
  // forever. Only the field is closed: a `ChildStdin` the caller has moved out stays open.
  stdin = None;
  return handle_.wait().map([](sysp::ExitStatus s) { return ExitStatus(s); });
}

io::Result<Option<ExitStatus>> Child::try_wait() {
  // Unlike `wait`, this leaves `stdin` open, so a child waiting for end of file keeps giving none.
  Option<sysp::ExitStatus> s = ZORV_TRY(handle_.try_wait());
  if (s.is_none()) return Ok(Option<ExitStatus>(None));
  return Ok(Some(ExitStatus(*s)));
}

namespace {
void unwrap_read(io::Result<Unit>&& r, const panic::Location& loc) {
  if (r.is_err())
    result::unwrap_failed("called `Result::unwrap()` on an `Err` value", &r.error(), fmt::debug_fn_of<io::Error>(), loc);
}
}  // namespace

io::Result<Output> Child::wait_with_output() && {
  stdin = None;
  const panic::Location loc = panic::Location::caller();
  Vec<u8> out;
  Vec<u8> err;
  // Reading one pipe to its end first could deadlock, with the child stuck writing to the other. A
  // single pipe needs no such care, so the later branches read plainly.
  if (stdout.is_some() && stderr.is_some()) {
    sysp::AnonPipe o = std::move(*stdout).into_inner();
    sysp::AnonPipe e = std::move(*stderr).into_inner();
    stdout = None;
    stderr = None;
    unwrap_read(sys::unix_::pipe::read2(std::move(o), out, std::move(e), err), loc);
  } else if (stdout.is_some()) {
    unwrap_read(stdout->read_to_end(out).map([](usize) { return Unit{}; }), loc);
    stdout = None;
  } else if (stderr.is_some()) {
    unwrap_read(stderr->read_to_end(err).map([](usize) { return Unit{}; }), loc);
    stderr = None;
  }
  // Waits only after the reads, since a child blocked on a full pipe could not end. An error here
  // is returned, not a panic; a stream that was not piped gives an empty vector.
  ExitStatus status = ZORV_TRY(wait());
  return Ok(Output{status, std::move(out), std::move(err)});
}

fmt::Result Child::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Child").field("stdin", stdin).field("stdout", stdout).field("stderr", stderr).finish();
}

// ---- commands ----------------------------------------------------------------------

CommandEnvs::CommandEnvs(const sysp::CommandEnv& env) {
  items_ = Vec<Item>::with_capacity(env.changes().len());
  for (auto [k, v] : env.changes()) {
    // After `env("A", "1")` and `env_remove("B")` the items are (A, 1) and (B, none).
    if (v.is_some()) items_.push(Item(k.as_os_str(), Some(v->as_os_str())));
    else items_.push(Item(k.as_os_str(), Option<ffi::OsStr>(None)));
  }
}

io::Result<Child> Command::spawn() {
  sysp::Spawned s = ZORV_TRY(sysp::spawn(inner_, sysp::Stdio::inherit(), true));
  return Ok(Child(std::move(s.process), std::move(s.pipes)));
}

io::Result<Output> Command::output() {
  // Pipes are the default here, yet standard input gets /dev/null unless chosen; the last argument
  // differs from `spawn` and `status` accordingly.
  sysp::Spawned s = ZORV_TRY(sysp::spawn(inner_, sysp::Stdio::make_pipe(), false));
  return Child(std::move(s.process), std::move(s.pipes)).wait_with_output();
}

io::Result<ExitStatus> Command::status() {
  sysp::Spawned s = ZORV_TRY(sysp::spawn(inner_, sysp::Stdio::inherit(), true));
  return Child(std::move(s.process), std::move(s.pipes)).wait();
}

io::Error Command::exec() { return sysp::exec(inner_); }

}  // namespace zorv::process
