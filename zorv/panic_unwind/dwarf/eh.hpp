// The reader of the language-specific data area (LSDA) of a frame: the call-site
// table that the compiler writes into .gcc_except_table, in the GCC / Itanium
// layout. `find_eh_action` tells the personality routine what a frame does with an
// exception at a given instruction address: nothing, a cleanup, or a catch.
//
// Layout read: LPStart encoding (1 byte) [+ landing-pad base], TType encoding
// (1 byte) [+ ULEB128 type-table offset, skipped], call-site encoding (1 byte),
// ULEB128 length of the call-site table, then entries (start, length, landing pad
// in the call-site encoding; action as ULEB128) sorted by start. The action and
// type tables are never examined: action 0 is a cleanup, any other a catch.
#pragma once

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/result.hpp"
#include "zorv/panic_unwind/dwarf/dwarf_reader.hpp"

namespace zorv::panic_unwind::dwarf::eh {

// Pointer encodings of the exception tables.
inline constexpr u8 DW_EH_PE_omit = 0xFF;
inline constexpr u8 DW_EH_PE_absptr = 0x00;
inline constexpr u8 DW_EH_PE_uleb128 = 0x01;
inline constexpr u8 DW_EH_PE_udata2 = 0x02;
inline constexpr u8 DW_EH_PE_udata4 = 0x03;
inline constexpr u8 DW_EH_PE_udata8 = 0x04;
inline constexpr u8 DW_EH_PE_sleb128 = 0x09;
inline constexpr u8 DW_EH_PE_sdata2 = 0x0A;
inline constexpr u8 DW_EH_PE_sdata4 = 0x0B;
inline constexpr u8 DW_EH_PE_sdata8 = 0x0C;
inline constexpr u8 DW_EH_PE_pcrel = 0x10;
inline constexpr u8 DW_EH_PE_textrel = 0x20;
inline constexpr u8 DW_EH_PE_datarel = 0x30;
inline constexpr u8 DW_EH_PE_funcrel = 0x40;
inline constexpr u8 DW_EH_PE_aligned = 0x50;
inline constexpr u8 DW_EH_PE_indirect = 0x80;

// What the reader needs of the frame: the address to look up (already moved into
// the calling instruction), the start of the frame's code region, and the text- and
// data-relative bases, asked only when an encoding needs them.
struct LsdaContext {
  usize ip;
  usize func_start;
  usize (*get_text_start)(void* env);
  usize (*get_data_start)(void* env);
  void* env;
};

// The action of a frame at `ip`.
struct EHAction {
  enum Kind : u8 { None = 0, Cleanup = 1, Catch = 2, Terminate = 3 };
  Kind kind;
  usize landing_pad;  // for Cleanup and Catch

  friend constexpr bool operator==(const EHAction&, const EHAction&) = default;
};

// A table that cannot be read (an unsupported encoding, a truncated table).
struct LsdaError {
  friend constexpr bool operator==(LsdaError, LsdaError) { return true; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("LsdaError"); }
};

// Reads one pointer in `encoding` at the reader's position. The pc-relative base is
// the address of the value's first byte; the function-relative base is an error when
// func_start is 0; with 0x80 (indirect) the result is the word stored at the
// computed address. 0xFF (omit), value formats 0x5-0x8 and 0xD-0xF, and bases 0x50
// (other than the aligned encoding 0x50 itself), 0x60, 0x70 are errors.
Result<usize, LsdaError> read_encoded_pointer(DwarfReader& reader, const LsdaContext& ctx, u8 encoding);

// The action for `ctx.ip` in the table at `lsda` (null: no table, None). An address
// before the next entry's range, past the table's end, or in an entry whose landing
// pad is 0 gets None; an entry covering it gives Cleanup (action 0) or Catch at the
// landing-pad base + landing pad. `end`, when given, bounds every read.
ZORV_API Result<EHAction, LsdaError> find_eh_action(const u8* lsda, const LsdaContext& ctx,
                                                    const u8* end = nullptr);

}  // namespace zorv::panic_unwind::dwarf::eh
