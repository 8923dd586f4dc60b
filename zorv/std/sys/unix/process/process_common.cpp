/*
 * Turns the requests gathered on a command into what its child receives: C strings, an environment
 * array and descriptors for the three standard streams. The setters convert each text at once and
 * note NUL bytes in a flag, while the environment and the streams are built on demand by const
 * methods that leave the stored choices as they were. It also renders a child's status word as
 * text.
 */
#include "zorv/std/sys/unix/process/process_common.hpp"

#include <fcntl.h>

#include <cstring>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys/unix/cvt.hpp"
#include "zorv/std/sys/unix/fs.hpp"

namespace zorv::sys::unix_::process {

fmt::Result ExitStatus::fmt_display(fmt::Formatter& f) const {
  // Both accessors test the same low 7 bits in opposite ways, so one of them has a value: 768
  // gives code 3, and 9 gives signal 9.
  if (Option<i32> c = code()) return zorv::write(f, "exit code: {}", *c);
  return zorv::write(f, "signal: {}", *signal());
}

fmt::Result ExitStatus::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("ExitStatus").field(word_).finish();
}

Command::Command(OsStr program) {
  // In the body: os2c sets saw_nul_, which the member initializers set first.
  program_ = os2c(program);
  argv_.push(program_.clone());
}

// The flag is never reset, so replacing the bad text later does not clear it. The placeholder
// holds no NUL, so its unwrap succeeds.
CString Command::os2c(OsStr s) {
  zorv::Result<CString, ffi::NulError> c = CString::new_(s.as_bytes());
  if (c.is_ok()) return std::move(c.value());
  saw_nul_ = true;
  return CString::new_("<string-with-nul>").unwrap();
}

void Command::arg(OsStr a) { argv_.push(os2c(a)); }

// Entry 0 exists from construction on, since the constructor pushes the program's name.
void Command::set_arg_0(OsStr a) { argv_.set(0, os2c(a)); }

void Command::cwd(OsStr dir) { cwd_ = Some(os2c(dir)); }

// An empty slice is stored as a present, empty list, distinct from never having set groups.
void Command::set_groups(Slice<const u32> groups) {
  Vec<u32> v = Vec<u32>::with_capacity(groups.len());
  v.extend_from_slice(groups);
  groups_ = Some(std::move(v));
}

Option<CStringArray> Command::capture_env(bool& saw_nul) const {
  Option<EnvMap> captured = env_.capture_if_changed();
  if (captured.is_none()) return None;
  CStringArray result;
  for (auto [k, v] : *captured) {
    // name + "=" + value in one block of exactly the right size.
    Vec<u8> entry = Vec<u8>::with_capacity(k.len() + v.len() + 2);
    // The 2 extra bytes are '=' and the terminating NUL: LANG and C take 4 + 1 + 2 = 7.
    entry.extend_from_slice(k.as_bytes());
    entry.push(u8('='));
    entry.extend_from_slice(v.as_bytes());
    zorv::Result<CString, ffi::NulError> c = CString::new_(std::move(entry));
    if (c.is_err()) {
      // Only ever set here, so the caller must start it at false.
      saw_nul = true;
      continue;
    }
    result.push(std::move(c.value()));
  }
  return Some(std::move(result));
}

namespace {
using Converted = std::pair<ChildStdio, Option<AnonPipe>>;

io::Result<Converted> to_child_stdio(const Stdio& s, bool readable) {
  switch (s.kind()) {
    case Stdio::Kind::Inherit:
      return Ok(Converted(ChildStdio::inherit(), None));
    case Stdio::Kind::Fd: {
      // A descriptor that is itself 0, 1 or 2 could be overwritten by the
      // installation of another stream (a swap of 1 and 2, say) before it is
      // installed, so the child gets a close-on-exec copy with a free number.
      const int raw = s.as_fd().raw();
      if (raw >= 0 && raw <= 2) {
        io::Result<FileDesc> dup = s.as_fd().duplicate();
        if (dup.is_err()) return Err(std::move(dup.error()));
        return Ok(Converted(ChildStdio::owned(std::move(dup.value())), None));
      }
      // Only the number is passed on; the command's own descriptor must stay open until the child
      // has installed it.
      return Ok(Converted(ChildStdio::explicit_(raw), None));
    }
    case Stdio::Kind::MakePipe: {
      io::Result<pipe::Pipes> p = pipe::anon_pipe();
      if (p.is_err()) return Err(std::move(p.error()));
      // `readable` is the child's view: for stdin the child takes the read end and the parent
      // keeps the write end.
      if (readable)
        return Ok(Converted(ChildStdio::owned(std::move(p.value().read).into_fd()), Some(std::move(p.value().write))));
      return Ok(Converted(ChildStdio::owned(std::move(p.value().write).into_fd()), Some(std::move(p.value().read))));
    }
    case Stdio::Kind::Null: {
      fs::OpenOptions opts;
      opts.set_read(readable).set_write(!readable);
      io::Result<fs::File> f = fs::File::open(OsStr::from_str("/dev/null"), opts);
      if (f.is_err()) return Err(std::move(f.error()));
      return Ok(Converted(ChildStdio::owned(std::move(f.value()).into_fd()), None));
    }
  }
  __builtin_unreachable();
}
}  // namespace

io::Result<std::pair<StdioPipes, ChildPipes>> Command::setup_io(const Stdio& default_, bool needs_stdin) const {
  // A named local, because `in` may refer to it until the conversion below.
  const Stdio null = Stdio::null();
  const Stdio& in = stdin_.is_some() ? *stdin_ : (needs_stdin ? default_ : null);
  const Stdio& out = stdout_.is_some() ? *stdout_ : default_;
  const Stdio& err = stderr_.is_some() ? *stderr_ : default_;
  io::Result<Converted> i = to_child_stdio(in, true);
  if (i.is_err()) return Err(std::move(i.error()));
  io::Result<Converted> o = to_child_stdio(out, false);
  if (o.is_err()) return Err(std::move(o.error()));
  io::Result<Converted> e = to_child_stdio(err, false);
  if (e.is_err()) return Err(std::move(e.error()));
  StdioPipes ours{std::move(i.value().second), std::move(o.value().second), std::move(e.value().second)};
  ChildPipes theirs{std::move(i.value().first), std::move(o.value().first), std::move(e.value().first)};
  return Ok(std::pair<StdioPipes, ChildPipes>(std::move(ours), std::move(theirs)));
}

fmt::Result Command::fmt_debug(fmt::Formatter& f) const {
  // The two differ once the first argument has been replaced: sh run as login shows sh in
  // brackets, then login.
  if (program_.as_c_str() != argv_[0].as_c_str()) ZORV_TRY(zorv::write(f, "[{:?}] ", program_));
  ZORV_TRY(zorv::write(f, "{:?}", argv_[0]));
  for (usize i = 1; i < argv_.len(); ++i) ZORV_TRY(zorv::write(f, " {:?}", argv_[i]));
  return Ok();
}

}  // namespace zorv::sys::unix_::process
