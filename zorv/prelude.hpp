// Everything a typical Zorv program uses, in one include:
//
//   #include "zorv/prelude.hpp"
//
//   int run() {
//     zorv::println("Hello, {}!", "world");
//     return 0;
//   }
//   ZORV_MAIN(run)
//
// Formatting (zorv::format, zorv::write, zorv::println and friends, the Display and
// Debug interfaces and the debug builders), parsing (zorv::parse<T>), the panic and
// assertion macros, Option and Result, the heap types (Vec, String, Box, Arc), the
// ordered map and set, keyed hashing (zorv::hash), text (UTF-8 checks, characters,
// searching, case mapping), threads, locks, channels (zorv::sync::mpsc), one-time
// initialisation and per-thread values, catching panics and the panic hook
// (zorv::panic), backtraces (zorv::backtrace), errors, byte streams and the standard
// streams (zorv::io), files and paths (zorv::fs, zorv::path), sockets (zorv::net,
// zorv::os::unix_::net), time (zorv::time), program arguments (zorv::env), the
// process's end (zorv::process) and OS and C strings (zorv::ffi).
//
// This header and the headers it includes are the public surface. Headers below
// zorv/std/sys/, zorv/std/sys_common/, zorv/std/backtrace_rs/, zorv/panic_unwind/ and
// the digit and parsing internals of zorv/core/num/ are the library's own: they are
// installed because public templates use them, but programs do not include them.
#pragma once

#include "zorv/core/char/methods.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/format_string.hpp"
#include "zorv/core/fmt/num.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/num/from_str.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/result.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/iter.hpp"
#include "zorv/core/str/str.hpp"
#include "zorv/core/str/str_ops.hpp"
#include "zorv/core/time.hpp"

#include "zorv/alloc/boxed.hpp"
#include "zorv/alloc/collections/btree/map.hpp"
#include "zorv/alloc/collections/btree/set.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/str.hpp"
#include "zorv/alloc/str_replace.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/alloc/sync.hpp"
#include "zorv/alloc/vec.hpp"

#include "zorv/std/backtrace.hpp"
#include "zorv/std/collections/hash/map.hpp"
#include "zorv/std/env.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/fs.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/io/print.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/io/traits.hpp"
#include "zorv/std/lazy.hpp"
#include "zorv/std/net/net.hpp"
#include "zorv/std/os/unix/net/net.hpp"
#include "zorv/std/panic.hpp"
#include "zorv/std/path.hpp"
#include "zorv/std/process.hpp"
#include "zorv/std/rt.hpp"
#include "zorv/std/sync/barrier.hpp"
#include "zorv/std/sync/condvar.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"
#include "zorv/std/sync/mutex.hpp"
#include "zorv/std/sync/once.hpp"
#include "zorv/std/sync/rwlock.hpp"
#include "zorv/std/thread/local.hpp"
#include "zorv/std/thread/thread.hpp"
#include "zorv/std/time.hpp"
