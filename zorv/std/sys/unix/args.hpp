// The program's command-line arguments as the C start-up code handed them over.
//
// They are captured when the shared object is loaded (a function in the ELF
// initialisation array, which glibc calls with argc, argv and envp), so they are
// there before main and for programs whose main is not the library's start shim.
// The shutdown cleanup clears them; a snapshot taken after that is empty.
#pragma once


#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/sys/unix/mutex.hpp"

namespace zorv::sys::unix_::args {

namespace imp {
// Guarded together by LOCK; 0 and null before capture and after cleanup.
extern isize ARGC;
extern const char* const* ARGV;
extern mutex::Mutex LOCK;
}  // namespace imp

// Copies of all arguments, in order, taken under the lock. A negative count gives
// none; the vector's capacity is exactly the count. A null entry before the count
// is reached (the program shortened its argument vector in place) ends the list.
Vec<ffi::OsString> snapshot();
// Forgets the arguments (part of the shutdown cleanup).
void cleanup();

}  // namespace zorv::sys::unix_::args
