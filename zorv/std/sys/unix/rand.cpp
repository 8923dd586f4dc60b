#include "zorv/std/sys/unix/rand.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys/unix/cvt.hpp"
#include "zorv/std/sys/unix/fd.hpp"
#include "zorv/std/sys/unix/os.hpp"
#include "zorv/std/sys/unix/weak.hpp"

namespace zorv::sys::unix_::rand {

namespace {

// The flag of `getrandom` that returns EAGAIN instead of waiting for the pool.
constexpr unsigned GRND_NONBLOCK = 0x0001;
static_assert(SYS_getrandom == 318, "getrandom's system call number on x86-64");

using GetrandomFn = internal::GetrandomFn;
using LibcGetrandom = isize (*)(void*, usize, unsigned);

// Set for good once the kernel refuses `getrandom` (ENOSYS, EPERM). Only ever a hint:
// a race repeats one failing call.
std::atomic<bool> GETRANDOM_UNAVAILABLE{false};

// The C library's `getrandom` (looked up once).
constinit weak::Weak LIBC_GETRANDOM("getrandom");

// Test seams.
std::atomic<GetrandomFn> GETRANDOM_OVERRIDE{nullptr};
std::atomic<const char*> URANDOM_PATH{nullptr};

isize raw_getrandom(void* buf, usize len, unsigned flags) {
  return ::syscall(SYS_getrandom, buf, len, flags);
}

// One `getrandom` request, through the C library's function when it has one.
isize getrandom(void* buf, usize len) {
  if (GetrandomFn fn = GETRANDOM_OVERRIDE.load(std::memory_order_relaxed)) return fn(buf, len, GRND_NONBLOCK);
  if (Option<LibcGetrandom> f = LIBC_GETRANDOM.get_as<LibcGetrandom>()) return (*f)(buf, len, GRND_NONBLOCK);
  return raw_getrandom(buf, len, GRND_NONBLOCK);
}

// Fills `buf` through `getrandom`; false when the file must serve instead.
bool getrandom_fill_bytes(Slice<u8> buf) {
  usize read = 0;
  while (read < buf.len()) {
    isize n = getrandom(buf.data() + read, buf.len() - read);
    if (n > 0) {
      read += usize(n);
      continue;
    }
    if (n == 0) continue;  // not a result the kernel gives; ask again
    i32 err = os::errno_();
    if (err == EINTR) continue;
    if (err == ENOSYS || err == EPERM) {
      GETRANDOM_UNAVAILABLE.store(true, std::memory_order_relaxed);
      return false;
    }
    if (err == EAGAIN) return false;  // pool not initialised yet: the file does not block
    ZORV_PANIC("unexpected getrandom error: {}", err);
  }
  return true;
}

void urandom_fill_bytes(Slice<u8> buf) {
  const char* path = URANDOM_PATH.load(std::memory_order_relaxed);
  if (path == nullptr) path = "/dev/urandom";
  io::Result<int> raw = cvt_r([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (raw.is_err()) ZORV_PANIC("failed to open /dev/urandom: {:?}", raw.error());
  fd::FileDesc file(raw.value());
  io::Result<Unit> r = file.read_exact(buf);
  if (r.is_err()) ZORV_PANIC("failed to read /dev/urandom: {:?}", r.error());
}

}  // namespace

namespace imp {
void fill_bytes(Slice<u8> buf) {
  if (!GETRANDOM_UNAVAILABLE.load(std::memory_order_relaxed) && getrandom_fill_bytes(buf)) return;
  urandom_fill_bytes(buf);
}
}  // namespace imp

std::pair<u64, u64> hashmap_random_keys() {
  u8 bytes[16];
  imp::fill_bytes(Slice<u8>(bytes, sizeof bytes));
  u64 k0;
  u64 k1;
  std::memcpy(&k0, bytes, 8);
  std::memcpy(&k1, bytes + 8, 8);
  return {k0, k1};
}

namespace internal {
void set_getrandom(GetrandomFn fn) { GETRANDOM_OVERRIDE.store(fn, std::memory_order_relaxed); }
void set_urandom_path(const char* path) { URANDOM_PATH.store(path, std::memory_order_relaxed); }
bool getrandom_unavailable() { return GETRANDOM_UNAVAILABLE.load(std::memory_order_relaxed); }
void reset_getrandom_unavailable() { GETRANDOM_UNAVAILABLE.store(false, std::memory_order_relaxed); }
}  // namespace internal

}  // namespace zorv::sys::unix_::rand
