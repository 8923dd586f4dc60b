/*
 * Turns an address in the running process into symbols. The first lookup records the loaded
 * objects; resolve then picks the one whose segments hold the address, subtracts its load bias and
 * gets that object's parsed file from a small cache kept in order of use. DWARF frames are
 * reported when there are any, otherwise one symbol-table name. The state is global and has no
 * locking here, so it relies on the callers' backtrace lock.
 */
#include "zorv/std/backtrace_rs/symbolize/cache.hpp"

#include <cerrno>
#include <link.h>
#include <unistd.h>

namespace zorv::backtrace_rs::internal {

namespace {

struct Entry {
  usize library;
  Box<Mapping> mapping;
};

struct Cache {
  Vec<Library> libraries;
  Vec<Entry> mappings;  // most recently used first, at most MAPPINGS_CACHE_SIZE
};

// Created on first use and never destroyed: a backtrace may be printed while the
// process exits.
Cache* MAPPINGS_CACHE = nullptr;

// The path of the running program ("/proc/self/exe"), or empty.
Vec<u8> current_exe() {
  // readlink cuts a long path without an error and adds no terminator, so a completely filled
  // buffer may hold a partial path and is retried at double the size. A 300-byte path fills 256
  // bytes, then fits in 512.
  Vec<u8> buf;
  for (usize size = 256; size <= 65536; size *= 2) {
    buf.resize(size, 0);
    ssize_t n = ::readlink("/proc/self/exe", reinterpret_cast<char*>(buf.data()), size);
    if (n < 0) return Vec<u8>();
    if (usize(n) < size) {
      buf.truncate(usize(n));
      return buf;
    }
  }
  return Vec<u8>();
}

int add_library(dl_phdr_info* info, size_t, void* data) {
  Vec<Library>& libraries = *static_cast<Vec<Library>*>(data);
  Library lib{Vec<u8>(), Vec<LibrarySegment>(), usize(info->dlpi_addr)};
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
    // The main program (the loader reports it first, without a name).
    if (libraries.is_empty()) lib.name = current_exe();
  } else {
    for (const char* p = info->dlpi_name; *p != '\0'; ++p) lib.name.push(u8(*p));
  }
  for (usize i = 0; i < info->dlpi_phnum; ++i)
    lib.segments.push(LibrarySegment{usize(info->dlpi_phdr[i].p_vaddr), usize(info->dlpi_phdr[i].p_memsz)});
  libraries.push(std::move(lib));
  // A nonzero result would end dl_iterate_phdr before the remaining objects are recorded.
  return 0;
}

// The object list is a snapshot taken on the first call; objects loaded later are not added. The
// pointer is set only once the list is filled.
Cache& global() {
  if (MAPPINGS_CACHE == nullptr) {
    Cache* cache = Box<Cache>::make().into_raw();
    cache->mappings.reserve(MAPPINGS_CACHE_SIZE);
    ::dl_iterate_phdr(&add_library, &cache->libraries);
    MAPPINGS_CACHE = cache;
  }
  return *MAPPINGS_CACHE;
}

// Returns the parsed file of a library, moving or inserting it at the front. With libraries 7, 3,
// 9, 1 cached, asking for 9 gives 9, 7, 3, 1; asking next for 5 drops 1 and gives 5, 9, 7, 3. The
// pointer holds until that entry is evicted by a later miss. A failed load is not cached and
// leaves the others in place.
Mapping* mapping_for_lib(Cache& cache, usize library) {
  for (usize p = 0; p < cache.mappings.len(); ++p) {
    if (cache.mappings[p].library != library) continue;
    if (p > 0) {
      Entry entry = cache.mappings.remove(p);
      cache.mappings.insert(0, std::move(entry));
    }
    return cache.mappings[0].mapping.get();
  }
  Vec<u8> path = cache.libraries[library].name.clone();
  path.push(0);
  Option<Box<Mapping>> mapping = Mapping::new_(reinterpret_cast<const char*>(path.data()));
  if (!mapping) return nullptr;
  if (cache.mappings.len() == MAPPINGS_CACHE_SIZE) (void)cache.mappings.pop();
  cache.mappings.insert(0, Entry{library, std::move(*mapping)});
  return cache.mappings[0].mapping.get();
}

}  // namespace

Option<Box<Mapping>> Mapping::new_(const char* path) {
  Option<Mmap> mmap = Mmap::map_file(path);
  if (!mmap) return None;
  Option<Object> object = Object::parse(mmap->bytes());
  if (!object) return None;
  Stash stash;
  Slice<const u8> sections[9];
  // The index must follow DWARF_SECTIONS, since Context::new_ pairs names and data by position.
  for (usize i = 0; i < 9; ++i) sections[i] = object->section(stash, DWARF_SECTIONS[i]).unwrap_or(Slice<const u8>());
  // Without debugging information the mapping still serves symbol-table lookups.
  Option<Context> context = Context::new_(*object, sections);
  // Members are destroyed in reverse order, so the resolver and the object go before the stash and
  // the file mapping.
  return Some(Box<Mapping>::make(Mapping{std::move(*mmap), std::move(stash), std::move(*object), std::move(context)}));
}

void resolve(usize addr, void (*callback)(void*, const Symbol&), void* data) {
  Cache& cache = global();
  Option<usize> found;
  for (usize i = 0; i < cache.libraries.len() && !found; ++i) {
    const Library& lib = cache.libraries[i];
    for (const LibrarySegment& seg : lib.segments) {
      usize start = seg.stated_virtual_memory_address + lib.bias;
      usize end = start + seg.len;
      if (start <= addr && addr < end) {
        found = Some(i);
        break;
      }
    }
  }
  if (!found) return;
  // The file's tables hold addresses without the load bias: with bias 0x7f0000000000, address
  // 0x7f0000001800 is looked up as 0x1800.
  usize svma = addr - cache.libraries[*found].bias;
  Mapping* mapping = mapping_for_lib(cache, *found);
  if (mapping == nullptr) return;

  struct Found {
    usize svma;
    void (*callback)(void*, const Symbol&);
    void* data;
    bool any;
  } state{svma, callback, data, false};
  if (mapping->context) {
    mapping->context->find_frames(
        svma,
        [](void* p, const FrameInfo& frame) {
          Found& s = *static_cast<Found*>(p);
          s.any = true;
          s.callback(s.data, Symbol::frame(s.svma, frame.function, frame.file, frame.line, frame.column));
        },
        &state);
  }
  // The symbol table is only a fallback, so an address already reported from DWARF is not reported
  // twice.
  if (state.any) return;
  if (Option<Slice<const u8>> name = mapping->object.search_symtab(svma)) callback(data, Symbol::symtab(svma, *name));
}

}  // namespace zorv::backtrace_rs::internal

namespace zorv::backtrace_rs {

Vec<Vec<u8>> cached_object_names() {
  Vec<Vec<u8>> names;
  // Asking for the names does not create the cache.
  if (internal::MAPPINGS_CACHE == nullptr) return names;
  for (const internal::Entry& e : internal::MAPPINGS_CACHE->mappings)
    names.push(internal::MAPPINGS_CACHE->libraries[e.library].name.clone());
  return names;
}

}  // namespace zorv::backtrace_rs
