// The pieces under symbol resolution: a read-only mapping of an object file, the
// stash that owns decompressed section data, and the ELF object itself (its
// sections, with the two kinds of zlib compression undone, and its symbol table).
// Internal to the backtrace machinery.
#pragma once

#include "zorv/alloc/vec.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/str.hpp"

struct Elf;

namespace zorv::backtrace_rs::internal {

// A whole file mapped read-only and private; destroying it unmaps.
class Mmap {
 public:
  // Opens `path` (close-on-exec), maps all of it and closes the descriptor. None on
  // any failure, including an empty file.
  static Option<Mmap> map_file(const char* path);

  Mmap(Mmap&& o) noexcept : ptr_(o.ptr_), len_(o.len_) { o.ptr_ = nullptr; }
  Mmap& operator=(Mmap&&) = delete;
  ~Mmap();

  Slice<const u8> bytes() const { return {static_cast<const u8*>(ptr_), len_}; }

 private:
  Mmap(void* ptr, usize len) : ptr_(ptr), len_(len) {}
  void* ptr_;
  usize len_;
};

// Owned byte buffers that are only ever added: a view into one stays valid as long
// as the stash lives.
class Stash {
 public:
  // A new zero-filled buffer of `size` bytes.
  Slice<u8> allocate(usize size);

 private:
  Vec<Vec<u8>> buffers_;
};

struct ParsedSym {
  u64 address;
  u64 size;
  u32 name;
};

// A parsed 64-bit ELF object of this machine's byte order, over bytes that outlive it.
class Object {
 public:
  static Option<Object> parse(Slice<const u8> data);

  Object(Object&& o) noexcept;
  Object& operator=(Object&&) = delete;
  ~Object();

  // The data of the section named `name`, decompressed into `stash` when it is
  // compressed (SHF_COMPRESSED with zlib, or a GNU ".zdebug_" section standing for
  // a ".debug_" one). None when there is no such section or it cannot be
  // decompressed; a section without data (SHT_NOBITS) is empty.
  Option<Slice<const u8>> section(Stash& stash, Str name) const;
  // The name of the function or object symbol that covers `addr` (its end address
  // included), from the symbol table, or the dynamic one when there is none.
  Option<Slice<const u8>> search_symtab(u64 addr) const;

  // The ELF header fields a copy of the debugging sections needs.
  u16 elf_type() const { return type_; }
  u16 machine() const { return machine_; }

 private:
  Object() = default;
  Option<Slice<const u8>> section_data(Str name, bool* compressed) const;

  Elf* elf_ = nullptr;
  Slice<const u8> data_;
  usize strtab_ = 0;  // section index of the symbol names
  u16 type_ = 0;
  u16 machine_ = 0;
  Vec<ParsedSym> syms_;
};

// Decompresses a zlib stream into exactly `out`; false unless the stream ends, all
// input is used and `out` is filled.
bool decompress_zlib(Slice<const u8> in, Slice<u8> out);

}  // namespace zorv::backtrace_rs::internal
