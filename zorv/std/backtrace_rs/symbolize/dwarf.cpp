#include "zorv/std/backtrace_rs/symbolize/dwarf.hpp"

#include <cstdlib>
#include <cstring>
#include <dwarf.h>
#include <elf.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

namespace zorv::backtrace_rs::internal {

namespace {

usize align8(usize n) { return (n + 7) & ~usize(7); }

// An ELF image holding only the given sections, with nothing compressed: the
// resolver reads exactly the section data that `Object::section` produced.
// Layout: header, the sections' data (8-byte aligned), the section-name table, the
// section headers.
Vec<u8> build_image(const Object& object, const Slice<const u8> (&sections)[9]) {
  usize count = 0;
  usize data_size = 0;
  usize names_size = 1 + sizeof(".shstrtab");
  for (usize i = 0; i < 9; ++i) {
    if (sections[i].len() == 0) continue;
    ++count;
    data_size += align8(sections[i].len());
    names_size += DWARF_SECTIONS[i].len() + 1;
  }
  usize shnum = count + 2;  // the null section, the sections, the name table
  usize data_off = sizeof(Elf64_Ehdr);
  usize names_off = data_off + data_size;
  usize shdr_off = align8(names_off + names_size);
  Vec<u8> image;
  image.resize(shdr_off + shnum * sizeof(Elf64_Shdr), 0);
  u8* base = image.data();

  Elf64_Ehdr ehdr{};
  std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
  ehdr.e_ident[EI_CLASS] = ELFCLASS64;
  ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
  ehdr.e_ident[EI_VERSION] = EV_CURRENT;
  ehdr.e_type = object.elf_type();
  ehdr.e_machine = object.machine();
  ehdr.e_version = EV_CURRENT;
  ehdr.e_shoff = shdr_off;
  ehdr.e_ehsize = sizeof(Elf64_Ehdr);
  ehdr.e_shentsize = sizeof(Elf64_Shdr);
  ehdr.e_shnum = u16(shnum);
  ehdr.e_shstrndx = u16(shnum - 1);
  std::memcpy(base, &ehdr, sizeof ehdr);

  usize data_at = data_off;
  usize name_at = names_off + 1;  // offset 0 is the empty name
  usize index = 1;
  auto header = [&](u32 name, u32 type, usize offset, usize size) {
    Elf64_Shdr shdr{};
    shdr.sh_name = name;
    shdr.sh_type = type;
    shdr.sh_offset = offset;
    shdr.sh_size = size;
    shdr.sh_addralign = 1;
    std::memcpy(base + shdr_off + index * sizeof(Elf64_Shdr), &shdr, sizeof shdr);
    ++index;
  };
  for (usize i = 0; i < 9; ++i) {
    const Slice<const u8>& s = sections[i];
    if (s.len() == 0) continue;
    std::memcpy(base + data_at, s.data(), s.len());
    std::memcpy(base + name_at, DWARF_SECTIONS[i].data(), DWARF_SECTIONS[i].len());
    header(u32(name_at - names_off), SHT_PROGBITS, data_at, s.len());
    data_at += align8(s.len());
    name_at += DWARF_SECTIONS[i].len() + 1;
  }
  std::memcpy(base + name_at, ".shstrtab", sizeof(".shstrtab"));
  header(u32(name_at - names_off), SHT_STRTAB, names_off, names_size);
  return image;
}

Option<Slice<const u8>> c_bytes(const char* s) {
  if (s == nullptr) return None;
  return Some(Slice<const u8>(reinterpret_cast<const u8*>(s), std::strlen(s)));
}

// The name a function is linked under (mangled), else its source name; looked up
// through the abstract origin and the declaration it specifies.
Option<Slice<const u8>> function_name(Dwarf_Die* die) {
  Dwarf_Attribute attr;
  for (int at : {int(DW_AT_linkage_name), int(DW_AT_MIPS_linkage_name), int(DW_AT_name)}) {
    if (::dwarf_attr_integrate(die, unsigned(at), &attr) != nullptr)
      if (const char* name = ::dwarf_formstring(&attr)) return c_bytes(name);
  }
  return None;
}

// An unsigned attribute; 0 counts as absent unless `zero_ok`.
Option<u64> udata_attr(Dwarf_Die* die, unsigned name, bool zero_ok = false) {
  Dwarf_Attribute attr;
  Dwarf_Word value;
  if (::dwarf_attr(die, name, &attr) == nullptr || ::dwarf_formudata(&attr, &value) != 0) return None;
  if (value == 0 && !zero_ok) return None;
  return Some(u64(value));
}

Option<u32> u32_attr(Dwarf_Die* die, unsigned name) {
  Option<u64> v = udata_attr(die, name);
  if (!v || *v > 0xffffffffu) return None;
  return Some(u32(*v));
}

bool is_function(int tag) {
  return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine || tag == DW_TAG_entry_point;
}

// The innermost code scope below `die` that contains `pc`, searching the whole tree:
// the functions of a lambda or a local class are children of their enclosing
// function (or of a type inside it), whose own ranges need not contain them.
bool find_innermost(Dwarf_Die* die, Dwarf_Addr pc, Dwarf_Die* out, int depth) {
  if (depth > 64) return false;
  Dwarf_Die child;
  if (::dwarf_child(die, &child) != 0) return false;
  do {
    int tag = ::dwarf_tag(&child);
    bool code = is_function(tag) || tag == DW_TAG_lexical_block;
    if (code && ::dwarf_haspc(&child, pc) == 1) {
      *out = child;
      (void)find_innermost(&child, pc, out, depth + 1);
      return true;
    }
    if ((code || tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type ||
         tag == DW_TAG_namespace) &&
        ::dwarf_haschildren(&child) && find_innermost(&child, pc, out, depth + 1))
      return true;
  } while (::dwarf_siblingof(&child, &child) == 0);
  return false;
}

}  // namespace

Option<Context> Context::new_(const Object& object, const Slice<const u8> (&sections)[9]) {
  Context ctx;
  ctx.image_ = build_image(object, sections);
  ctx.elf_ = ::elf_memory(reinterpret_cast<char*>(ctx.image_.data()), ctx.image_.len());
  if (ctx.elf_ == nullptr) return None;
  ctx.dwarf_ = ::dwarf_begin_elf(ctx.elf_, DWARF_C_READ, nullptr);
  if (ctx.dwarf_ == nullptr) return None;

  // The address ranges of every compilation unit, sorted, so that a lookup finds its
  // unit by bisection.
  Dwarf_CU* cu = nullptr;
  Dwarf_Die cudie;
  u8 unit_type = 0;
  while (::dwarf_get_units(ctx.dwarf_, cu, &cu, nullptr, &unit_type, &cudie, nullptr) == 0) {
    if (unit_type != DW_UT_compile && unit_type != DW_UT_partial) continue;
    Dwarf_Addr base, start, end;
    ptrdiff_t offset = 0;
    while ((offset = ::dwarf_ranges(&cudie, offset, &base, &start, &end)) > 0) {
      if (start < end) ctx.units_.push(UnitRange{start, end, ::dwarf_dieoffset(&cudie)});
    }
  }
  ctx.units_.sort_unstable_by_key([](const UnitRange& r) { return r.start; });
  return Some(std::move(ctx));
}

Context::Context(Context&& o) noexcept
    : image_(std::move(o.image_)), elf_(o.elf_), dwarf_(o.dwarf_), units_(std::move(o.units_)) {
  o.elf_ = nullptr;
  o.dwarf_ = nullptr;
}

Context::~Context() {
  if (dwarf_ != nullptr) ::dwarf_end(dwarf_);
  if (elf_ != nullptr) ::elf_end(elf_);
}

bool Context::find_frames(u64 addr, void (*f)(void*, const FrameInfo&), void* data) const {
  // The last unit range starting at or below the address.
  usize lo = 0;
  usize hi = units_.len();
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (units_[mid].start <= addr) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0 || addr >= units_[lo - 1].end) return false;
  Dwarf_Die cudie;
  if (::dwarf_offdie(dwarf_, units_[lo - 1].die_offset, &cudie) == nullptr) return false;

  // The innermost location comes from the line table; each inlined call's caller is
  // at the call site recorded in the inlined scope.
  FrameInfo loc{None, None, None, None};
  if (Dwarf_Line* line = ::dwarf_getsrc_die(&cudie, addr)) {
    loc.file = c_bytes(::dwarf_linesrc(line, nullptr, nullptr));
    int n = 0;
    if (::dwarf_lineno(line, &n) == 0 && n > 0) loc.line = Some(u32(n));
    if (::dwarf_linecol(line, &n) == 0 && n > 0) loc.column = Some(u32(n));
  }
  Dwarf_Files* files = nullptr;
  usize nfiles = 0;
  if (::dwarf_getsrcfiles(&cudie, &files, &nfiles) != 0) files = nullptr;

  // The innermost scope at the address, then its enclosing scopes in the concrete
  // tree: each inlined call up to the function it was inlined into.
  Dwarf_Die* scopes = nullptr;
  int n = ::dwarf_getscopes(&cudie, addr, &scopes);
  bool function_found = false;
  for (int i = 0; i < n; ++i) function_found = function_found || is_function(::dwarf_tag(&scopes[i]));
  Dwarf_Die innermost;
  bool have_innermost = false;
  if (function_found) {
    innermost = scopes[0];
    have_innermost = true;
  } else {
    have_innermost = find_innermost(&cudie, addr, &innermost, 0);
  }
  std::free(scopes);
  scopes = nullptr;
  n = have_innermost ? ::dwarf_getscopes_die(&innermost, &scopes) : 0;
  bool any = false;
  for (int i = 0; i < n; ++i) {
    Dwarf_Die* scope = &scopes[i];
    int tag = ::dwarf_tag(scope);
    if (!is_function(tag)) continue;
    loc.function = function_name(scope);
    f(data, loc);
    any = true;
    if (tag != DW_TAG_inlined_subroutine) break;
    // The caller's position: the inlined call's site.
    // (File index 0 is a valid index in DWARF 5.)
    loc.file = None;
    if (Option<u64> index = udata_attr(scope, DW_AT_call_file, true); index && files != nullptr)
      loc.file = c_bytes(::dwarf_filesrc(files, usize(*index), nullptr, nullptr));
    loc.line = u32_attr(scope, DW_AT_call_line);
    loc.column = u32_attr(scope, DW_AT_call_column);
  }
  std::free(scopes);
  // A location without a known function still makes one frame.
  if (!any && (loc.file || loc.line)) {
    loc.function = None;
    f(data, loc);
    any = true;
  }
  return any;
}

}  // namespace zorv::backtrace_rs::internal
