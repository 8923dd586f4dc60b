// What a command is made of before it runs: the program, its arguments, the
// environment changes, the working directory, the standard-stream choices, the
// identities and the callbacks to run in the child; and the exit status of a child.
// Spawning is in process_unix.hpp.
//
//   Command cmd(OsStr::from_str("sh"));
//   cmd.arg(OsStr::from_str("-c"));
//   cmd.env_mut().set(OsStr::from_str("LANG"), OsStr::from_str("C"));
//   cmd.set_stdout(Stdio::make_pipe());
//
// Every text is made a C string when it is given. A text holding a NUL byte is
// replaced by "<string-with-nul>" and remembered (`saw_nul`): building never fails,
// spawning then fails with InvalidInput "nul byte found in provided data" before
// anything is created.
#pragma once

#include "zorv/alloc/dyn_box.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/sys/unix/fd.hpp"
#include "zorv/std/sys/unix/pipe.hpp"
#include "zorv/std/sys/unix/process/command_env.hpp"

namespace zorv::sys::unix_::process {

using ffi::CString;
using ffi::OsStr;
using ffi::OsString;
using fd::FileDesc;
using pipe::AnonPipe;

// How the parent sets up one standard stream of the child.
class Stdio {
 public:
  enum class Kind : u8 { Inherit, Null, MakePipe, Fd };
  static Stdio inherit() { return Stdio(Kind::Inherit); }
  static Stdio null() { return Stdio(Kind::Null); }
  static Stdio make_pipe() { return Stdio(Kind::MakePipe); }
  // The child gets (a copy of) this descriptor.
  static Stdio fd(FileDesc&& fd) { return Stdio(std::move(fd)); }
  Stdio(Stdio&&) noexcept = default;
  Stdio& operator=(Stdio&&) noexcept = default;

  Kind kind() const { return kind_; }
  // The descriptor of `Fd`.
  const FileDesc& as_fd() const { return *fd_; }

 private:
  explicit Stdio(Kind k) : kind_(k) {}
  explicit Stdio(FileDesc&& fd) : kind_(Kind::Fd), fd_(Some(std::move(fd))) {}
  Kind kind_;
  Option<FileDesc> fd_;
};

// What the child receives for one stream: nothing to install (Inherit), a descriptor
// the parent keeps owning (Explicit), or one made for the child and closed in the
// parent after spawning (Owned).
class ChildStdio {
 public:
  enum class Kind : u8 { Inherit, Explicit, Owned };
  static ChildStdio inherit() { return ChildStdio(Kind::Inherit, -1); }
  static ChildStdio explicit_(int fd) { return ChildStdio(Kind::Explicit, fd); }
  static ChildStdio owned(FileDesc&& fd) {
    ChildStdio c(Kind::Owned, fd.raw());
    c.owned_ = Some(std::move(fd));
    return c;
  }
  ChildStdio(ChildStdio&&) noexcept = default;
  ChildStdio& operator=(ChildStdio&&) noexcept = default;

  Kind kind() const { return kind_; }
  // The descriptor to install on 0, 1 or 2; none for Inherit.
  Option<int> fd() const {
    if (kind_ == Kind::Inherit) return None;
    return Some(fd_);
  }

 private:
  ChildStdio(Kind k, int fd) : kind_(k), fd_(fd) {}
  Kind kind_;
  int fd_;
  Option<FileDesc> owned_;
};

// The parent's ends of the child's pipes.
struct StdioPipes {
  Option<AnonPipe> stdin_;
  Option<AnonPipe> stdout_;
  Option<AnonPipe> stderr_;
};
// The child's side of each stream.
struct ChildPipes {
  ChildStdio stdin_;
  ChildStdio stdout_;
  ChildStdio stderr_;
};

// Owned C strings and the null-terminated pointer array over them (an argv or envp).
class CStringArray {
 public:
  CStringArray() { ptrs_.push(nullptr); }
  CStringArray(CStringArray&&) noexcept = default;
  CStringArray& operator=(CStringArray&&) noexcept = default;
  void push(CString&& s) {
    ptrs_[ptrs_.len() - 1] = s.as_ptr();
    ptrs_.push(nullptr);
    items_.push(std::move(s));
  }
  // Replaces entry `i` (below `len()`).
  void set(usize i, CString&& s) {
    ptrs_[i] = s.as_ptr();
    items_[i] = std::move(s);
  }
  usize len() const { return items_.len(); }
  const CString& operator[](usize i) const { return items_[i]; }
  // The pointers, ending in a null one.
  char* const* as_ptr() const { return const_cast<char* const*>(ptrs_.data()); }

 private:
  Vec<CString> items_;
  Vec<const char*> ptrs_;  // one more than items_; point into items_' blocks
};

// The status word waitpid gives for a child.
class ZORV_API ExitStatus {
 public:
  constexpr explicit ExitStatus(i32 word) : word_(word) {}
  static constexpr ExitStatus from_raw(i32 word) { return ExitStatus(word); }
  constexpr i32 into_raw() const { return word_; }
  // Exited (low 7 bits 0) with bits 8-15 as the code.
  constexpr Option<i32> code() const {
    if ((word_ & 0x7f) != 0) return None;
    return Some((word_ >> 8) & 0xff);
  }
  // The low 7 bits when they are not 0 (a stopped child's word reads 127).
  constexpr Option<i32> signal() const {
    if ((word_ & 0x7f) == 0) return None;
    return Some(word_ & 0x7f);
  }
  constexpr bool success() const { return code() == Option<i32>(Some(0)); }
  friend constexpr bool operator==(ExitStatus, ExitStatus) = default;
  // "exit code: 3" or "signal: 9".
  fmt::Result fmt_display(fmt::Formatter& f) const;
  // ExitStatus(768): the word.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  i32 word_;
};

// A callback run in the child between fork and exec.
struct PreExecVTable {
  any::DynMeta meta;
  io::Result<Unit> (*call)(void* object);
};
class PreExecFn {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, PreExecFn>)
  explicit PreExecFn(F f) : box_(alloc::DynBox<PreExecVTable>::make(std::move(f), &VTABLE<F>)) {}
  io::Result<Unit> call() const { return box_.vtable()->call(box_.object()); }

 private:
  template <class F>
  static constexpr PreExecVTable VTABLE = {any::DynMeta::of<F>(),
                                           [](void* o) -> io::Result<Unit> { return (*static_cast<F*>(o))(); }};
  alloc::DynBox<PreExecVTable> box_;
};

class ZORV_API Command {
 public:
  // `program` is run; it is also the first argument.
  explicit Command(OsStr program);
  Command(Command&&) noexcept = default;
  Command& operator=(Command&&) noexcept = default;

  void arg(OsStr a);
  // Replaces the first argument only; the program run stays the same.
  void set_arg_0(OsStr a);
  CommandEnv& env_mut() { return env_; }
  const CommandEnv& env() const { return env_; }
  void cwd(OsStr dir);
  void set_stdin(Stdio s) { stdin_ = Some(std::move(s)); }
  void set_stdout(Stdio s) { stdout_ = Some(std::move(s)); }
  void set_stderr(Stdio s) { stderr_ = Some(std::move(s)); }
  void set_uid(u32 id) { uid_ = Some(id); }
  void set_gid(u32 id) { gid_ = Some(id); }
  void set_groups(Slice<const u32> groups);
  void pre_exec(PreExecFn f) { closures_.push(std::move(f)); }

  bool saw_nul() const { return saw_nul_; }
  const CString& get_program_cstr() const { return program_; }
  // The program text as given (with a NUL it is the placeholder).
  OsStr get_program() const { return OsStr::from_bytes(program_.as_bytes()); }
  // Every argument, the first included.
  const CStringArray& get_argv() const { return argv_; }
  Option<OsStr> get_cwd() const {
    if (cwd_.is_none()) return None;
    return Some(OsStr::from_bytes(cwd_->as_bytes()));
  }
  const Option<CString>& cwd_cstr() const { return cwd_; }
  Option<u32> get_uid() const { return uid_; }
  Option<u32> get_gid() const { return gid_; }
  const Option<Vec<u32>>& get_groups() const { return groups_; }
  const Vec<PreExecFn>& closures() const { return closures_; }
  const Option<Stdio>& stdin_choice() const { return stdin_; }
  const Option<Stdio>& stdout_choice() const { return stdout_; }
  const Option<Stdio>& stderr_choice() const { return stderr_; }

  // The child's environment array when the environment changes; `saw_nul` is set
  // when an entry holds a NUL byte (the entry is left out).
  Option<CStringArray> capture_env(bool& saw_nul) const;
  // The child's streams and the parent's ends. stdin takes the command's choice, else
  // `default_` when `needs_stdin`, else Null; stdout and stderr the command's choice,
  // else `default_`. A failure closes what was made.
  io::Result<std::pair<StdioPipes, ChildPipes>> setup_io(const Stdio& default_, bool needs_stdin) const;

  // [program] "arg0" "arg1" ...: the program in brackets only when it differs from
  // the first argument; each argument in its Debug form.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  CString os2c(OsStr s);

  CString program_;
  CStringArray argv_;  // argv_[0] starts as a copy of program_
  CommandEnv env_;
  Option<CString> cwd_;
  Option<u32> uid_;
  Option<u32> gid_;
  Option<Vec<u32>> groups_;
  bool saw_nul_ = false;
  Vec<PreExecFn> closures_;
  Option<Stdio> stdin_;
  Option<Stdio> stdout_;
  Option<Stdio> stderr_;
};

}  // namespace zorv::sys::unix_::process
