// Random bytes from the kernel, for the keys of hash tables.
//
//   auto [k0, k1] = zorv::sys::unix_::rand::hashmap_random_keys();
//
// `fill_bytes` asks `getrandom` without blocking (GRND_NONBLOCK) and reads
// "/dev/urandom" instead when the kernel's pool is not yet initialised (EAGAIN) or the
// kernel refuses `getrandom` altogether (ENOSYS, EPERM); the refusal is remembered for
// the rest of the process, so later calls go straight to the file. It never blocks
// waiting for entropy and never returns without filling the buffer: any other
// failure panics.
#pragma once

#include <utility>

#include "zorv/core/slice/slice.hpp"
#include "zorv/core/types.hpp"

namespace zorv::sys::unix_::rand {

// Two random 64-bit keys: 16 bytes from `imp::fill_bytes`, the first 8 as k0 and the
// next 8 as k1 (machine byte order). One kernel request (or one file read).
std::pair<u64, u64> hashmap_random_keys();

namespace imp {
// Fills `buf` with random bytes. Panics with "unexpected getrandom error: {errno}" on
// a `getrandom` failure other than EINTR (retried), EAGAIN, ENOSYS and EPERM; with
// "failed to open /dev/urandom: {error:?}" or "failed to read /dev/urandom:
// {error:?}" when the fallback fails (a short file is "failed to fill whole buffer").
void fill_bytes(Slice<u8> buf);
}  // namespace imp

namespace internal {
// For tests: the call that stands in for the kernel's `getrandom(buf, len, flags)`,
// with the kernel's contract (bytes written, or -1 and errno). Null restores the
// real call. Not thread-safe against concurrent `fill_bytes`.
using GetrandomFn = isize (*)(void* buf, usize len, unsigned flags);
void set_getrandom(GetrandomFn fn);
// For tests: the file the fallback reads in place of "/dev/urandom" (null restores
// it). The string must outlive its use.
void set_urandom_path(const char* path);
// For tests: whether `getrandom` is remembered as unavailable, and forgetting it.
bool getrandom_unavailable();
void reset_getrandom_unavailable();
}  // namespace internal

}  // namespace zorv::sys::unix_::rand
