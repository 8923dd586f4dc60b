// Process-wide facilities of the C library: the calling thread's errno and the
// text and kind of an error number; the process environment behind `ENV_LOCK`; the
// current, home and temporary directories and the running executable; the C
// library's version; the page size and the process ids.
//
//   io::Result<Option<OsString>> v = os::getenv(OsStr::from_str("HOME"));  // copied
//   Vec<os::EnvPair> all = os::env();                 // one snapshot of environ
//   if (Option<os::GlibcVersion> g = os::glibc_version()) ...      // (2, 36)
//
// The environment lock. Every read and change of the process environment made by
// the library (`getenv`, `setenv`, `unsetenv`, the snapshot) and the creation of a
// child process hold `ENV_LOCK`, so no thread changes the environment while another
// reads it or while `environ` is handed to a child. Holders make no other
// lock-taking call meanwhile: names and values are made C strings before locking
// and results are copied before unlocking. The lock is not re-entrant. It does not
// protect against code that calls the C library's environment functions directly.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys::unix_ {

// The kind of a C library error number (Linux, x86-64): ENOENT is NotFound, EPERM and
// EACCES PermissionDenied, ..., EINTR Interrupted; every other number is Other.
io::ErrorKind decode_error_kind(i32 code);

}  // namespace zorv::sys::unix_

namespace zorv::sys::unix_::os {

// The calling thread's errno. (The name `errno` itself is the C library's macro, so
// this takes a trailing underscore, as names that are C++ keywords do.)
i32 errno_();
// Sets the calling thread's errno.
void set_errno(i32 code);
// The C library's message for `code` (the POSIX strerror_r), as a new string. Panics
// with "strerror_r failure" if the C library reports a failure of its own.
String error_string(i32 code);

// ---- the environment ---------------------------------------------------------

// The lock of the process environment (see above).
extern mutex::Mutex ENV_LOCK;

class [[nodiscard]] EnvLockGuard {
 public:
  EnvLockGuard(const EnvLockGuard&) = delete;
  EnvLockGuard& operator=(const EnvLockGuard&) = delete;
  ~EnvLockGuard() { ENV_LOCK.unlock(); }

 private:
  friend EnvLockGuard env_lock();
  EnvLockGuard() = default;
};

// Locks `ENV_LOCK` until the guard goes. Locking it twice on one thread deadlocks.
inline EnvLockGuard env_lock() {
  ENV_LOCK.lock();
  return EnvLockGuard();
}

// The value of the variable `name`, copied under the lock: none when it is not set
// (a variable set to "" is present and empty). A NUL byte in `name` is the
// InvalidInput error "data provided contains a nul byte".
io::Result<Option<ffi::OsString>> getenv(ffi::OsStr name);
// setenv(name, value, 1) under the lock. A NUL byte in either fails as above; an
// empty name or one holding '=' is the C library's EINVAL.
io::Result<Unit> setenv(ffi::OsStr name, ffi::OsStr value);
// unsetenv(name) under the lock; the errors as for `setenv`.
io::Result<Unit> unsetenv(ffi::OsStr name);

// One (name, value) entry of the environment.
struct EnvPair {
  ffi::OsString name;
  ffi::OsString value;
};
// A snapshot of `environ` taken under the lock, in its order. An empty entry is left
// out; the name is the bytes before the first '=' found from the second byte on (so
// a name may start with '='), the value everything after it; an entry without such
// an '=' is left out. A null `environ` is an empty snapshot.
Vec<EnvPair> env();

// The C library's `environ` (read it only while holding the lock).
char** environ_();
// Replaces `environ` (only while holding the lock, or in a forked child); returns
// the previous value.
char** set_environ(char** env);

// ---- directories and the executable -------------------------------------------

// getcwd into a buffer that starts at 512 bytes and grows (at least doubling) while
// the C library answers ERANGE; any other failure is its OS error.
io::Result<ffi::OsString> getcwd();
// chdir(path); a NUL byte in `path` is the interior-NUL error.
io::Result<Unit> chdir(ffi::OsStr path);
// HOME when it is set (even to ""), otherwise the home directory of the password
// database entry of getuid() (getpwuid_r), none when there is no entry. The record's
// buffer starts at sysconf(_SC_GETPW_R_SIZE_MAX) bytes (512 when that gives no
// answer) and doubles while the C library answers ERANGE, up to 1 MiB.
Option<ffi::OsString> home_dir();
// TMPDIR when it is set (even to ""), otherwise "/tmp"; nothing is checked.
ffi::OsString temp_dir();
// The target of /proc/self/exe. When that link does not exist the error is kind
// Other "no /proc/self/exe available. Is /proc mounted?"; any other failure comes
// as it is.
io::Result<ffi::OsString> current_exe();

// ---- the C library, the page, the process ----------------------------------

// The (major, minor) version of the running C library, from gnu_get_libc_version
// (looked up at run time): the text split at '.', the first two pieces parsed as
// unsigned decimal numbers, further pieces ignored. None when the function is
// absent or the text does not read that way ("2" and "2.31-x" give none).
struct GlibcVersion {
  usize major, minor;
  friend constexpr bool operator==(GlibcVersion, GlibcVersion) = default;
  // Lexicographic: (2, 24) < (2, 31) < (3, 0).
  friend constexpr auto operator<=>(GlibcVersion a, GlibcVersion b) {
    if (a.major != b.major) return a.major <=> b.major;
    return a.minor <=> b.minor;
  }
};
Option<GlibcVersion> glibc_version();

// sysconf(_SC_PAGESIZE).
usize page_size();
// The ids of this process and of its parent.
u32 getpid();
u32 getppid();
// The C library's exit(code): exit handlers and finalisers run.
[[noreturn]] void exit(i32 code);

namespace internal {
// The parsing rule of `glibc_version`, applied to a version text.
Option<GlibcVersion> parse_glibc_version(Str text);
}  // namespace internal

}  // namespace zorv::sys::unix_::os
