// The loaded objects and the cache of the four most recently used parsed ones; the
// entry point of symbol resolution. Internal to the backtrace machinery; every call
// is made with the backtrace lock held.
#pragma once

#include "zorv/alloc/boxed.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/backtrace_rs/symbolize/dwarf.hpp"
#include "zorv/std/backtrace_rs/symbolize/object.hpp"

namespace zorv::backtrace_rs::internal {

inline constexpr usize MAPPINGS_CACHE_SIZE = 4;

struct LibrarySegment {
  usize stated_virtual_memory_address;
  usize len;
};

struct Library {
  Vec<u8> name;  // the file path; empty for the main program when its path is unknown
  Vec<LibrarySegment> segments;
  usize bias;
};

// A parsed object: its file mapping, the decompressed sections and the resolver,
// which live and die together (the resolver and the object read the other two).
struct Mapping {
  Mmap mmap;
  Stash stash;
  Object object;
  Option<Context> context;

  static Option<Box<Mapping>> new_(const char* path);
};

// Resolves `addr` (already the looked-up address, see `lookup_address`).
void resolve(usize addr, void (*callback)(void*, const Symbol&), void* data);

}  // namespace zorv::backtrace_rs::internal
