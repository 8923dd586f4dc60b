#include "zorv/std/sys/unix/args.hpp"

#include <cstring>


namespace zorv::sys::unix_::args {

namespace imp {

isize ARGC = 0;
const char* const* ARGV = nullptr;
constinit mutex::Mutex LOCK;

// Holds LOCK for its lifetime (a plain mutex with the static initializer: nothing
// to set up, nothing to destroy).
struct Locked {
  Locked() { LOCK.lock(); }
  ~Locked() { LOCK.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

namespace {
// Called by the dynamic loader before any constructor of the program runs.
void capture_args(int argc, char** argv, char** /*envp*/) {
  Locked g;
  ARGC = isize(argc);
  ARGV = argv;
}
}  // namespace

// The loader calls each function pointer of .init_array with (argc, argv, envp).
[[gnu::section(".init_array"), gnu::used]] void (*const ARGV_INIT_ARRAY)(int, char**, char**) = &capture_args;

}  // namespace imp

Vec<ffi::OsString> snapshot() {
  imp::Locked g;
  usize n = imp::ARGC > 0 ? usize(imp::ARGC) : 0;
  Vec<ffi::OsString> out = Vec<ffi::OsString>::with_capacity(n);
  for (usize i = 0; i < n; ++i) {
    const char* arg = imp::ARGV[i];
    // The vector is the one main receives, and programs edit it in place (option
    // parsers remove what they consumed and move the null terminator forward):
    // the list ends at the first null entry even when the count says more.
    if (arg == nullptr) break;
    usize len = std::strlen(arg);
    Vec<u8> bytes = Vec<u8>::with_capacity(len);
    bytes.extend_from_slice(Slice<const u8>(reinterpret_cast<const u8*>(arg), len));
    out.push(ffi::OsString::from_vec(std::move(bytes)));
  }
  return out;
}

void cleanup() {
  imp::Locked g;
  imp::ARGC = 0;
  imp::ARGV = nullptr;
}

}  // namespace zorv::sys::unix_::args
