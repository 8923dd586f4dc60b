/*
 * Decides what a frame does with an exception by decoding its LSDA front to back. find_eh_action
 * reads the header and then scans the call-site entries. Each encoded pointer goes through
 * read_encoded_pointer, which moves the same reader on, so fields must be read in table order even
 * when their value is not used. A failed read or an unsupported encoding becomes an LsdaError that
 * ends the lookup.
 */
#include "zorv/panic_unwind/dwarf/eh.hpp"

namespace zorv::panic_unwind::dwarf::eh {

// Reads a pointer into `out`, or returns the error from the enclosing function.
#define ZORV_READ_POINTER_(out, reader, ctx, encoding)                               \
  do {                                                                               \
    Result<usize, LsdaError> zorv_ptr_ = read_encoded_pointer(reader, ctx, encoding); \
    if (zorv_ptr_.is_err()) return Err(LsdaError{});                                 \
    out = zorv_ptr_.value();                                                         \
  } while (0)

Result<usize, LsdaError> read_encoded_pointer(DwarfReader& reader, const LsdaContext& ctx, u8 encoding) {
  if (encoding == DW_EH_PE_omit) return Err(LsdaError{});

  // An aligned encoding: the next machine word at a multiple of its size, as it is.
  if (encoding == DW_EH_PE_aligned) {
    usize at = reinterpret_cast<usize>(reader.ptr());
    // The outer modulo turns a padding of 8 into 0. An address ending in 5 gets (8 - 5) % 8 = 3
    // bytes, while an aligned one gets (8 - 0) % 8 = 0.
    usize pad = (8 - at % 8) % 8;
    if (!reader.has(pad)) return Err(LsdaError{});
    reader.set_ptr(reader.ptr() + pad);
    Option<u64> v = reader.read<u64>();
    if (!v) return Err(LsdaError{});
    return Ok(usize(*v));
  }

  // Must be taken before the read below moves the reader past the value.
  const usize value_start = reinterpret_cast<usize>(reader.ptr());
  Option<u64> raw;
  // The low four bits choose the format, the next three the base, and the top bit an indirection.
  // For example, 0x9B is 0x80 + 0x10 + 0x0B: a signed 4-byte offset from its own address, leading
  // to the word that holds the result.
  switch (encoding & 0x0F) {
    case DW_EH_PE_absptr:
    case DW_EH_PE_udata8:
      raw = reader.read<u64>();
      break;
    case DW_EH_PE_uleb128:
      raw = reader.read_uleb128();
      break;
    case DW_EH_PE_udata2:
      raw = reader.read<u16>().map([](u16 v) { return u64(v); });
      break;
    case DW_EH_PE_udata4:
      raw = reader.read<u32>().map([](u32 v) { return u64(v); });
      break;
    case DW_EH_PE_sleb128:
      raw = reader.read_sleb128().map([](i64 v) { return u64(v); });
      break;
    case DW_EH_PE_sdata2:
      // Signed formats are widened through i64 so that the sign survives: -2 becomes
      // 0xFFFFFFFFFFFFFFFE, and adding it to the base wraps around to base - 2.
      raw = reader.read<i16>().map([](i16 v) { return u64(i64(v)); });
      break;
    case DW_EH_PE_sdata4:
      raw = reader.read<i32>().map([](i32 v) { return u64(i64(v)); });
      break;
    case DW_EH_PE_sdata8:
      raw = reader.read<i64>().map([](i64 v) { return u64(v); });
      break;
    default:
      return Err(LsdaError{});
  }
  if (!raw) return Err(LsdaError{});

  usize base;
  switch (encoding & 0x70) {
    case 0x00:
      base = 0;
      break;
    case DW_EH_PE_pcrel:
      base = value_start;
      break;
    case DW_EH_PE_textrel:
      base = ctx.get_text_start(ctx.env);
      break;
    case DW_EH_PE_datarel:
      base = ctx.get_data_start(ctx.env);
      break;
    case DW_EH_PE_funcrel:
      if (ctx.func_start == 0) return Err(LsdaError{});
      base = ctx.func_start;
      break;
    default:
      return Err(LsdaError{});
  }
  usize result = base + usize(*raw);  // wraps
  if ((encoding & DW_EH_PE_indirect) != 0) {
    usize word;
    // Copying the bytes lets the word lie at an unaligned address.
    __builtin_memcpy(&word, reinterpret_cast<const void*>(result), sizeof word);
    result = word;
  }
  return Ok(result);
}

Result<EHAction, LsdaError> find_eh_action(const u8* lsda, const LsdaContext& ctx, const u8* end) {
  if (lsda == nullptr) return Ok(EHAction{EHAction::None, 0});
  DwarfReader reader(lsda, end);

  Option<u8> start_encoding = reader.read<u8>();
  if (!start_encoding) return Err(LsdaError{});
  // Landing pads count from the start of the function unless the header names another base.
  usize lpad_base = ctx.func_start;
  if (*start_encoding != DW_EH_PE_omit) ZORV_READ_POINTER_(lpad_base, reader, ctx, *start_encoding);

  Option<u8> ttype_encoding = reader.read<u8>();
  if (!ttype_encoding) return Err(LsdaError{});
  if (*ttype_encoding != DW_EH_PE_omit && !reader.read_uleb128()) return Err(LsdaError{});

  Option<u8> call_site_encoding = reader.read<u8>();
  if (!call_site_encoding) return Err(LsdaError{});
  Option<u64> table_len = reader.read_uleb128();
  // Checked before the length is added, so that the end of the table is known to lie within the
  // data.
  if (!table_len || !reader.has(usize(*table_len))) return Err(LsdaError{});
  const u8* action_table = reader.ptr() + usize(*table_len);

  while (reader.ptr() < action_table) {
    usize cs_start, cs_len, cs_lpad;
    ZORV_READ_POINTER_(cs_start, reader, ctx, *call_site_encoding);
    ZORV_READ_POINTER_(cs_len, reader, ctx, *call_site_encoding);
    ZORV_READ_POINTER_(cs_lpad, reader, ctx, *call_site_encoding);
    // Read for entries that do not match too, because the next entry begins right after it.
    Option<u64> cs_action = reader.read_uleb128();
    if (!cs_action) return Err(LsdaError{});
    // The table is sorted by start: once an entry starts past ip, none covers it.
    if (ctx.ip < ctx.func_start + cs_start) break;
    // The range excludes its end. With func_start 0x1000, start 0x10 and length 8, addresses
    // 0x1010 to 0x1017 match, and 0x1018 goes on to the next entry.
    if (ctx.ip < ctx.func_start + cs_start + cs_len) {
      // Tested before the base is added, since the sum would no longer show that the entry has no
      // landing pad.
      if (cs_lpad == 0) return Ok(EHAction{EHAction::None, 0});
      usize lpad = lpad_base + cs_lpad;
      return Ok(EHAction{*cs_action == 0 ? EHAction::Cleanup : EHAction::Catch, lpad});
    }
  }
  // No entry covers ip: this frame has nothing to do.
  return Ok(EHAction{EHAction::None, 0});
}

}  // namespace zorv::panic_unwind::dwarf::eh
