// Resolving an instruction address to the functions at it: their names, source
// files, lines and columns, from the loaded object's debugging information, or its
// symbol table when it has none.
//
//   backtrace_rs::resolve_frame_unsynchronized(frame, [&](const backtrace_rs::Symbol& s) {
//     if (auto name = s.name()) zorv::println("{:#}", *name);   // short form
//   });
//
// Inlined functions give several symbols for one address, innermost first. The
// caller holds the backtrace lock (zorv/std/sys_common/backtrace.hpp): the objects
// parsed so far are kept in a process-wide cache of the four most recently used.
#pragma once

#include <type_traits>

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/std/backtrace_rs/backtrace.hpp"

namespace zorv::backtrace_rs {

// A file name as the debugging information spells it: bytes, or 16-bit units on
// platforms whose paths are UTF-16 (never produced on this one).
// Debug: "Bytes([..])" or "Wide([..])".
struct ZORV_API BytesOrWideString {
  enum class Kind : u8 { Bytes, Wide };
  Kind kind;
  Slice<const u8> bytes;
  Slice<const u16> wide;

  static BytesOrWideString from_bytes(Slice<const u8> b) { return {Kind::Bytes, b, {}}; }
  static BytesOrWideString from_wide(Slice<const u16> w) { return {Kind::Wide, {}, w}; }
  fmt::Result fmt_debug(fmt::Formatter& f) const;
};

// A symbol's name: the raw bytes and, when they are a mangled C++ name
// ("_Z..."), the demangled form.
//
// Display: the demangled name in full ("zorv::Vec<int>::push(int&&)"); with the
// alternate flag ("{:#}") the short form, which drops every parameter list with the
// qualifiers after it, the return type of a template function, "[abi:...]" tags and
// "[clone ...]" suffixes, and writes a template argument list longer than 32
// characters as "<...>" ("zorv::Vec<int>::push"). A name that is not mangled prints
// as its bytes, each invalid UTF-8 sequence as U+FFFD. Debug: the same pieces in
// their quoted, escaped Debug form.
class ZORV_API SymbolName {
 public:
  explicit SymbolName(Slice<const u8> bytes);

  // The demangled text, else the bytes if they are UTF-8.
  Option<Str> as_str() const;
  Slice<const u8> as_bytes() const { return bytes_; }
  // Whether the demangler recognised the name.
  bool is_demangled() const { return demangled_.is_some(); }

  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Slice<const u8> bytes_;
  Option<String> demangled_;
};

// The short form of a demangled C++ name (see SymbolName).
String short_demangled_name(Str demangled);

// One function found at an address.
//
// Frame: from the debugging information (function name if known, file, line,
// column); Symtab: from the symbol table (name only). The views stay valid for the
// duration of the resolve callback only.
class ZORV_API Symbol {
 public:
  enum class Kind : u8 { Frame, Symtab };

  static Symbol frame(usize addr, Option<Slice<const u8>> name, Option<Slice<const u8>> file, Option<u32> line,
                      Option<u32> column) {
    return Symbol(Kind::Frame, addr, name, file, line, column);
  }
  static Symbol symtab(usize addr, Slice<const u8> name) { return Symbol(Kind::Symtab, addr, Some(name), None, None, None); }

  Kind kind() const { return kind_; }
  // Frame: the function name if known; Symtab: always.
  Option<SymbolName> name() const;
  // The raw name bytes, without demangling.
  Option<Slice<const u8>> name_bytes() const { return name_; }
  // Frame: the address looked up (inside the object); Symtab: none.
  Option<usize> addr() const { return kind_ == Kind::Frame ? Option<usize>(Some(addr_)) : None; }
  Option<BytesOrWideString> filename_raw() const;
  Option<u32> lineno() const { return line_; }
  Option<u32> colno() const { return column_; }

  // "Symbol { name: .., addr: .., lineno: .. }" with the fields that are present.
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Symbol(Kind kind, usize addr, Option<Slice<const u8>> name, Option<Slice<const u8>> file, Option<u32> line,
         Option<u32> column)
      : kind_(kind), addr_(addr), name_(name), file_(file), line_(line), column_(column) {}

  Kind kind_;
  usize addr_;
  Option<Slice<const u8>> name_;
  Option<Slice<const u8>> file_;
  Option<u32> line_;
  Option<u32> column_;
};

// The address to look up for a frame or an address: one less than the given one
// (a return address points after its call), except that 0 stays 0.
inline usize lookup_address(usize addr_or_ip) { return addr_or_ip == 0 ? 0 : addr_or_ip - 1; }

ZORV_API void resolve_unsynchronized_erased(usize addr, void (*callback)(void* data, const Symbol& symbol),
                                            void* data);

// Calls `callback(symbol)` once for each function found at the frame's ip (several
// for inlined calls, innermost first; none when nothing is known).
template <class F>
void resolve_frame_unsynchronized(const Frame& frame, F&& callback) {
  using Fn = std::remove_reference_t<F>;
  resolve_unsynchronized_erased(
      lookup_address(frame.ip()), [](void* data, const Symbol& s) { (*static_cast<Fn*>(data))(s); },
      const_cast<void*>(static_cast<const void*>(&callback)));
}

// The same for an address (a function pointer, say): resolves `addr - 1` unless it is 0.
template <class F>
void resolve_unsynchronized(const void* addr, F&& callback) {
  using Fn = std::remove_reference_t<F>;
  resolve_unsynchronized_erased(
      lookup_address(reinterpret_cast<usize>(addr)), [](void* data, const Symbol& s) { (*static_cast<Fn*>(data))(s); },
      const_cast<void*>(static_cast<const void*>(&callback)));
}

// The paths of the objects whose parsed form is in the resolver's cache, most
// recently used first. For tests and diagnostics; the caller holds the backtrace lock.
ZORV_API Vec<Vec<u8>> cached_object_names();

}  // namespace zorv::backtrace_rs
