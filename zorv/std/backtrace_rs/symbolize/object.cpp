/*
 * Supplies the file-level pieces that symbol resolution stands on. A file is mapped into memory,
 * Object::parse opens those bytes with libelf and collects a sorted symbol list, and
 * Object::section hands out section data, either as a view into the mapping or inflated into a
 * buffer owned by a Stash. Object::search_symtab then bisects the symbol list. An Object does not
 * own its bytes, so the mapping must outlive it, and the Stash must outlive the views it backs.
 */
#include "zorv/std/backtrace_rs/symbolize/object.hpp"

#include <climits>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "zorv/core/slice/sort.hpp"

namespace zorv::backtrace_rs::internal {

// ---- Mmap -----------------------------------------------------------------------

Option<Mmap> Mmap::map_file(const char* path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return None;
  struct stat st;
  // Starting from MAP_FAILED lets a failed fstat and an empty file leave by the same path as a
  // failed mmap, after the descriptor is closed.
  void* ptr = MAP_FAILED;
  usize len = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    len = usize(st.st_size);
    // The mapping stays valid after the descriptor is closed.
    ptr = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (ptr == MAP_FAILED) return None;
  return Some(Mmap(ptr, len));
}

Mmap::~Mmap() {
  // A moved-from Mmap holds null, so the region is unmapped once.
  if (ptr_ != nullptr) ::munmap(ptr_, len_);
}

// ---- Stash ----------------------------------------------------------------------

Slice<u8> Stash::allocate(usize size) {
  Vec<u8> buffer;
  buffer.resize(size, 0);
  Slice<u8> view(buffer.data(), size);
  // The vector moves into the list; its heap block, which the view points into, stays.
  buffers_.push(std::move(buffer));
  return view;
}

// ---- decompression ----------------------------------------------------------------

bool decompress_zlib(Slice<const u8> in, Slice<u8> out) {
  z_stream z{};
  if (::inflateInit(&z) != Z_OK) return false;
  const u8* next_in = in.data();
  usize left_in = in.len();
  u8* next_out = out.data();
  usize left_out = out.len();
  int r = Z_OK;
  // zlib counts in 32-bit units: feed larger sections piecewise.
  while (r == Z_OK) {
    // For 5 GiB of input, the first round offers 4294967295 bytes. The counts left in the stream
    // afterwards tell how much was really used, and the pointers advance by that.
    uInt chunk_in = uInt(left_in < UINT_MAX ? left_in : UINT_MAX);
    uInt chunk_out = uInt(left_out < UINT_MAX ? left_out : UINT_MAX);
    z.next_in = const_cast<Bytef*>(next_in);
    z.avail_in = chunk_in;
    z.next_out = next_out;
    z.avail_out = chunk_out;
    r = ::inflate(&z, Z_NO_FLUSH);
    usize used_in = chunk_in - z.avail_in;
    usize used_out = chunk_out - z.avail_out;
    next_in += used_in;
    left_in -= used_in;
    next_out += used_out;
    left_out -= used_out;
    if (r == Z_OK && used_in == 0 && used_out == 0) break;  // no progress: truncated
  }
  ::inflateEnd(&z);
  // Reaching the end of the stream is not enough: leftover input or an unfilled tail of the output
  // means the sizes disagree.
  return r == Z_STREAM_END && left_in == 0 && left_out == 0;
}

// ---- Object ---------------------------------------------------------------------

Object::Object(Object&& o) noexcept
    : elf_(o.elf_), data_(o.data_), strtab_(o.strtab_), type_(o.type_), machine_(o.machine_), syms_(std::move(o.syms_)) {
  // Only the new owner may end the libelf descriptor.
  o.elf_ = nullptr;
}

Object::~Object() {
  if (elf_ != nullptr) ::elf_end(elf_);
}

namespace {
// libelf requires elf_version to be called before its other functions.
bool libelf_ready() {
  // Thread-safe static: every caller holds the backtrace lock anyway.
  static const bool ready = ::elf_version(EV_CURRENT) != EV_NONE;
  return ready;
}

// Reads the symbols of table `scn` that are functions or objects with a section.
void read_symbols(Elf_Scn* scn, const GElf_Shdr& shdr, Vec<ParsedSym>& out) {
  Elf_Data* data = ::elf_getdata(scn, nullptr);
  if (data == nullptr || shdr.sh_entsize == 0) return;
  usize count = usize(shdr.sh_size / shdr.sh_entsize);
  for (usize i = 0; i < count; ++i) {
    GElf_Sym sym;
    if (::gelf_getsym(data, int(i), &sym) == nullptr) break;
    unsigned type = GELF_ST_TYPE(sym.st_info);
    // Undefined symbols are imports, with no code or data in this object to match an address
    // against.
    if ((type != STT_FUNC && type != STT_OBJECT) || sym.st_shndx == SHN_UNDEF) continue;
    out.push(ParsedSym{sym.st_value, sym.st_size, sym.st_name});
  }
}
}  // namespace

Option<Object> Object::parse(Slice<const u8> data) {
  if (!libelf_ready()) return None;
  // The bytes stay read-only: libelf reads an object of the machine's byte order in
  // place and is asked for nothing that would write.
  Elf* elf = ::elf_memory(const_cast<char*>(reinterpret_cast<const char*>(data.data())), data.len());
  if (elf == nullptr) return None;
  Object obj;
  // Storing the descriptor before the checks lets the destructor release it on each early return
  // below.
  obj.elf_ = elf;
  obj.data_ = data;
  GElf_Ehdr ehdr;
  if (::elf_kind(elf) != ELF_K_ELF || ::gelf_getclass(elf) != ELFCLASS64 || ::gelf_getehdr(elf, &ehdr) == nullptr ||
      ehdr.e_ident[EI_DATA] != ELFDATA2LSB)
    return None;
  obj.type_ = ehdr.e_type;
  obj.machine_ = ehdr.e_machine;

  // The symbol table, or the dynamic one when the object has none (stripped).
  for (u32 wanted : {u32(SHT_SYMTAB), u32(SHT_DYNSYM)}) {
    Elf_Scn* scn = nullptr;
    while ((scn = ::elf_nextscn(elf, scn)) != nullptr) {
      GElf_Shdr shdr;
      if (::gelf_getshdr(scn, &shdr) == nullptr || shdr.sh_type != wanted) continue;
      read_symbols(scn, shdr, obj.syms_);
      // Symbol names are offsets into the string table linked to this very table, so the index
      // must come from the table that filled the list. If the first table yields no usable
      // symbols, the dynamic one replaces it.
      obj.strtab_ = shdr.sh_link;
      break;
    }
    if (!obj.syms_.is_empty()) break;
  }
  // search_symtab bisects by address and needs this order. Symbols sharing an address end up in no
  // particular order among themselves.
  obj.syms_.sort_unstable_by_key([](const ParsedSym& s) { return s.address; });
  return Some(std::move(obj));
}

// Finds a section by exact name and returns its bytes as stored in the file, reporting through the
// flag whether they still need inflating.
Option<Slice<const u8>> Object::section_data(Str name, bool* compressed) const {
  usize shstrndx = 0;
  if (::elf_getshdrstrndx(elf_, &shstrndx) != 0) return None;
  Elf_Scn* scn = nullptr;
  while ((scn = ::elf_nextscn(elf_, scn)) != nullptr) {
    GElf_Shdr shdr;
    if (::gelf_getshdr(scn, &shdr) == nullptr) continue;
    const char* scn_name = ::elf_strptr(elf_, shstrndx, shdr.sh_name);
    if (scn_name == nullptr || Str(scn_name) != name) continue;
    *compressed = (shdr.sh_flags & SHF_COMPRESSED) != 0;
    // Such a section takes up no file space, so its offset and size must not be used to form a
    // view.
    if (shdr.sh_type == SHT_NOBITS) return Some(Slice<const u8>());
    // Subtracting instead of adding avoids overflow with huge sizes. In a 1000-byte file, offset
    // 900 with size 200 fails because only 100 bytes remain.
    if (shdr.sh_offset > data_.len() || shdr.sh_size > data_.len() - shdr.sh_offset) return None;
    return Some(Slice<const u8>(data_.data() + shdr.sh_offset, usize(shdr.sh_size)));
  }
  return None;
}

// Tries the plain name first and the GNU name only if that yields nothing. Once the plain section
// is found compressed, a failure to inflate it ends the search.
Option<Slice<const u8>> Object::section(Stash& stash, Str name) const {
  bool compressed = false;
  if (Option<Slice<const u8>> data = section_data(name, &compressed)) {
    if (!compressed) return data;
    // The ELF compression header: type, reserved, uncompressed size, alignment.
    static constexpr usize CHDR_SIZE = 24;
    if (data->len() < CHDR_SIZE) return None;
    u32 type;
    u64 size;
    // The fields are copied out because section data need not be aligned; the size sits after two
    // 4-byte fields.
    std::memcpy(&type, data->data(), 4);
    std::memcpy(&size, data->data() + 8, 8);
    if (type != ELFCOMPRESS_ZLIB) return None;
    Slice<u8> out = stash.allocate(usize(size));
    if (!decompress_zlib(Slice<const u8>(data->data() + CHDR_SIZE, data->len() - CHDR_SIZE), out)) return None;
    return Some(Slice<const u8>(out.data(), out.len()));
  }

  // The GNU form: ".zdebug_x" for ".debug_x", starting "ZLIB", then the size as 8
  // big-endian bytes (the first four of which are zero).
  static constexpr Str DEBUG = ".debug_";
  if (name.len() < DEBUG.len() || name.slice_unchecked(0, DEBUG.len()) != DEBUG) return None;
  // For example, ".debug_info" becomes ".zdebug_info".
  Vec<char> zname;
  for (char c : Str(".zdebug_")) zname.push(c);
  for (char c : name.slice_unchecked(DEBUG.len(), name.len() - DEBUG.len())) zname.push(c);
  Option<Slice<const u8>> data = section_data(Str(zname.data(), zname.len()), &compressed);
  if (!data) return None;
  if (data->len() < 12 || std::memcmp(data->data(), "ZLIB\0\0\0\0", 8) != 0) return None;
  const u8* p = data->data() + 8;
  // The check above has made the upper four size bytes zero, so the lower four suffice: 00 01 02
  // 03 gives 66051.
  usize size = (usize(p[0]) << 24) | (usize(p[1]) << 16) | (usize(p[2]) << 8) | usize(p[3]);
  Slice<u8> out = stash.allocate(size);
  if (!decompress_zlib(Slice<const u8>(data->data() + 12, data->len() - 12), out)) return None;
  return Some(Slice<const u8>(out.data(), out.len()));
}

Option<Slice<const u8>> Object::search_symtab(u64 addr) const {
  // The last symbol that starts at or below the address.
  usize lo = 0;
  // Symbols before lo start at or below the address, those from hi on start above it. With starts
  // 0x10, 0x20, 0x40 and address 0x25, lo ends at 2, which selects the symbol at 0x20.
  usize hi = syms_.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (syms_[mid].address <= addr) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The list is empty or every symbol starts above the address.
  if (lo == 0) return None;
  const ParsedSym& sym = syms_[lo - 1];
  // The nearest start may belong to a symbol that ends before the address: one at 0x20 with size 8
  // matches 0x20 through 0x28, and 0x30 finds nothing.
  if (!(sym.address <= addr && addr <= sym.address + sym.size)) return None;
  const char* name = ::elf_strptr(elf_, strtab_, sym.name);
  if (name == nullptr) return None;
  return Some(Slice<const u8>(reinterpret_cast<const u8*>(name), std::strlen(name)));
}

}  // namespace zorv::backtrace_rs::internal
