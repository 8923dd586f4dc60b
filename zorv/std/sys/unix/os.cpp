#include "zorv/std/sys/unix/os.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zorv/core/num/from_str.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/sys/unix/fs.hpp"
#include "zorv/std/sys/unix/weak.hpp"

extern "C" char** environ;

namespace zorv::sys::unix_ {

// The table and the message text belong to `io::Error`, which sits below this layer.
io::ErrorKind decode_error_kind(i32 code) { return io::internal::os_error_kind(code); }

}  // namespace zorv::sys::unix_

namespace zorv::sys::unix_::os {

using ffi::CStr;
using ffi::OsStr;
using ffi::OsString;

i32 errno_() { return errno; }
void set_errno(i32 code) { errno = code; }
String error_string(i32 code) { return io::internal::os_error_string(code); }

// ---- the environment ---------------------------------------------------------

constinit mutex::Mutex ENV_LOCK;

namespace {
OsString copy_bytes(const char* p, usize n) { return OsStr(reinterpret_cast<const u8*>(p), n).to_os_string(); }
OsString copy_c_bytes(const char* p) { return copy_bytes(p, std::strlen(p)); }
}  // namespace

char** environ_() { return ::environ; }

char** set_environ(char** env) {
  char** old = ::environ;
  ::environ = env;
  return old;
}

io::Result<Option<OsString>> getenv(OsStr name) {
  return fs::run_with_cstr(name.as_bytes(), [](CStr k) -> io::Result<Option<OsString>> {
    // The value's bytes are only valid while no one can change the environment, so
    // they are copied (one allocation of their exact size) before the lock goes.
    EnvLockGuard guard = env_lock();
    const char* v = ::getenv(k.as_ptr());
    if (v == nullptr) return Ok(Option<OsString>(None));
    return Ok(Some(copy_c_bytes(v)));
  });
}

io::Result<Unit> setenv(OsStr name, OsStr value) {
  return fs::run_with_cstr(name.as_bytes(), [&](CStr k) {
    return fs::run_with_cstr(value.as_bytes(), [&](CStr v) -> io::Result<Unit> {
      int r;
      {
        EnvLockGuard guard = env_lock();
        r = ::setenv(k.as_ptr(), v.as_ptr(), 1);
        if (r != 0) r = errno;
      }
      if (r != 0) return Err(io::Error::from_raw_os_error(r));
      return Ok();
    });
  });
}

io::Result<Unit> unsetenv(OsStr name) {
  return fs::run_with_cstr(name.as_bytes(), [](CStr k) -> io::Result<Unit> {
    int r;
    {
      EnvLockGuard guard = env_lock();
      r = ::unsetenv(k.as_ptr());
      if (r != 0) r = errno;
    }
    if (r != 0) return Err(io::Error::from_raw_os_error(r));
    return Ok();
  });
}

Vec<EnvPair> env() {
  Vec<EnvPair> out;
  EnvLockGuard guard = env_lock();
  char** e = ::environ;
  if (e == nullptr) return out;
  for (; *e != nullptr; ++e) {
    const char* entry = *e;
    const usize len = std::strlen(entry);
    if (len == 0) continue;
    // The first '=' from the second byte on: a name may begin with '='.
    const void* eq = len > 1 ? std::memchr(entry + 1, '=', len - 1) : nullptr;
    if (eq == nullptr) continue;
    const usize name_len = usize(static_cast<const char*>(eq) - entry);
    out.push(EnvPair{copy_bytes(entry, name_len), copy_bytes(entry + name_len + 1, len - name_len - 1)});
  }
  return out;
}

// ---- directories and the executable -------------------------------------------

io::Result<OsString> getcwd() {
  Vec<u8> buf = Vec<u8>::with_capacity(512);
  for (;;) {
    if (::getcwd(reinterpret_cast<char*>(buf.data()), buf.capacity()) != nullptr) {
      const usize n = std::strlen(reinterpret_cast<const char*>(buf.data()));
      buf.set_len(n);
      buf.shrink_to_fit();
      return Ok(OsString::from_vec(std::move(buf)));
    }
    const int e = errno;
    if (e != ERANGE) return Err(io::Error::from_raw_os_error(e));
    // The growth rule of the vectors: at least double the capacity.
    buf.reserve(buf.capacity() + 1);
  }
}

io::Result<Unit> chdir(OsStr path) {
  return fs::run_with_cstr(path.as_bytes(), [](CStr p) -> io::Result<Unit> {
    if (::chdir(p.as_ptr()) != 0) return Err(io::Error::last_os_error());
    return Ok();
  });
}

namespace {
// The variable's value, or none when it is unset. Names given here hold no NUL.
Option<OsString> var_os(const char* name) {
  io::Result<Option<OsString>> v = getenv(OsStr::from_str(Str(name)));
  if (v.is_err()) return None;
  return std::move(v.value());
}

// The home directory of the password database entry of this process's user.
Option<OsString> home_from_passwd() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  usize size = hint > 0 ? usize(hint) : 512;
  // Entries larger than the hint exist (long GECOS fields, NSS modules); the C library
  // says so with ERANGE, and a larger buffer is tried, within reason.
  constexpr usize MAX_BUFFER = usize(1) << 20;
  for (;;) {
    Vec<u8> buf = Vec<u8>::with_capacity(size);
    struct passwd record;
    struct passwd* result = nullptr;
    const int r = ::getpwuid_r(::getuid(), &record, reinterpret_cast<char*>(buf.data()), buf.capacity(), &result);
    if (r == 0 && result != nullptr && record.pw_dir != nullptr) return Some(copy_c_bytes(record.pw_dir));
    if (r != ERANGE || size >= MAX_BUFFER) return None;
    size *= 2;
  }
}
}  // namespace

Option<OsString> home_dir() {
  if (Option<OsString> home = var_os("HOME")) return home;
  return home_from_passwd();
}

OsString temp_dir() {
  if (Option<OsString> dir = var_os("TMPDIR")) return std::move(*dir);
  return OsString::from("/tmp");
}

io::Result<OsString> current_exe() {
  io::Result<OsString> r = fs::readlink(OsStr::from_str("/proc/self/exe"));
  if (r.is_err() && r.error().kind() == io::ErrorKind::NotFound)
    return Err(io::Error(io::ErrorKind::Other, "no /proc/self/exe available. Is /proc mounted?"));
  return r;
}

// ---- the C library, the page, the process ----------------------------------

namespace internal {
Option<GlibcVersion> parse_glibc_version(Str text) {
  // The first two pieces between dots; there must be at least two.
  const char* p = text.data();
  const usize n = text.len();
  usize dot1 = 0;
  while (dot1 < n && p[dot1] != '.') ++dot1;
  if (dot1 == n) return None;
  usize dot2 = dot1 + 1;
  while (dot2 < n && p[dot2] != '.') ++dot2;
  zorv::Result<usize, num::ParseIntError> major = zorv::parse<usize>(Str(p, dot1));
  zorv::Result<usize, num::ParseIntError> minor = zorv::parse<usize>(Str(p + dot1 + 1, dot2 - dot1 - 1));
  if (major.is_err() || minor.is_err()) return None;
  return Some(GlibcVersion{major.value(), minor.value()});
}
}  // namespace internal

Option<GlibcVersion> glibc_version() {
  static constinit weak::Weak GNU_GET_LIBC_VERSION("gnu_get_libc_version");
  using Fn = const char* (*)();
  Option<Fn> f = GNU_GET_LIBC_VERSION.get_as<Fn>();
  if (f.is_none()) return None;
  const char* text = (*f)();
  if (text == nullptr) return None;
  zorv::Result<Str, str::Utf8Error> s =
      str::from_utf8(Slice<const u8>(reinterpret_cast<const u8*>(text), std::strlen(text)));
  if (s.is_err()) return None;
  return internal::parse_glibc_version(s.value());
}

usize page_size() { return usize(::sysconf(_SC_PAGESIZE)); }
u32 getpid() { return u32(::getpid()); }
u32 getppid() { return u32(::getppid()); }
void exit(i32 code) { std::exit(code); }

}  // namespace zorv::sys::unix_::os
