/*
 * Lays out backtrace entries as text and reads the current directory. The symbol printers all end
 * in one routine, which uses the per-frame symbol count to choose between a numbered heading and
 * an indented continuation, and stops at the first write error.
 */
#include "zorv/std/backtrace_rs/print.hpp"

#include <cerrno>
#include <unistd.h>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/vec.hpp"

namespace zorv::backtrace_rs {

fmt::Result BacktraceFrameFmt::symbol(const Frame& frame, const Symbol& symbol) {
  // Kept in a local because the pointer passed on refers into it until printing ends.
  Option<SymbolName> name = symbol.name();
  return print_raw_with_column(frame.ip(), name ? &*name : nullptr, symbol.filename_raw(), symbol.lineno(),
                               symbol.colno());
}

fmt::Result BacktraceFrameFmt::print_raw(usize ip, const SymbolName* name, Option<BytesOrWideString> file,
                                         Option<u32> line) {
  return print_raw_with_column(ip, name, file, line, None);
}

fmt::Result BacktraceFrameFmt::print_raw_with_column(usize ip, const SymbolName* name, Option<BytesOrWideString> file,
                                                     Option<u32> line, Option<u32> column) {
  BacktraceFmt& bt = *fmt_;
  fmt::Formatter& f = *bt.fmt_;
  const bool full = bt.format_ == PrintFmt::Full;
  // Short backtraces leave out frames without an address.
  if (!full && ip == 0) {
    // The frame number still advances when this printer is destroyed, so skipped frames leave gaps
    // in the short form's numbering.
    symbol_index_ += 1;
    return Ok();
  }
  fmt::Result r = Ok();
  if (symbol_index_ == 0) {
    r = zorv::write(f, "{:>4}: ", bt.frame_index_);
    if (r.is_ok() && full) r = zorv::write(f, "{:>18p} - ", reinterpret_cast<const void*>(ip));
  } else {
    // Matches the heading's width: index 3 prints as "   3: ", 6 characters, and the full form
    // adds 18 for the address and 3 for " - ", 21 in all.
    r = f.write_str("      ");
    if (r.is_ok() && full) r = f.write_str("                     ");
  }
  if (r.is_err()) return r;

  if (name == nullptr) {
    r = f.write_str("<unknown>");
  } else if (full) {
    r = zorv::write(f, "{}", *name);
  } else {
    r = zorv::write(f, "{:#}", *name);
  }
  if (r.is_ok()) r = f.write_str("\n");
  if (r.is_err()) return r;

  if (file && line) {
    if (full) r = f.write_str("                  ");
    if (r.is_ok()) r = f.write_str("             at ");
    if (r.is_ok()) r = bt.print_path_(bt.context_, f, *file);
    if (r.is_ok()) r = zorv::write(f, ":{}", *line);
    if (r.is_ok() && column) r = zorv::write(f, ":{}", *column);
    if (r.is_ok()) r = f.write_str("\n");
    if (r.is_err()) return r;
  }
  symbol_index_ += 1;
  return Ok();
}

}  // namespace zorv::backtrace_rs

namespace zorv::backtrace_rs::internal {

Option<Vec<u8>> current_dir() {
  Vec<u8> buf;
  // Doubles only while the path does not fit: 512, 1024 and so on. The limit is tested after a
  // failed call, so 1048576 still doubles and 2097152 is the last size tried.
  for (usize size = 512;; size *= 2) {
    buf.resize(size, 0);
    if (::getcwd(reinterpret_cast<char*>(buf.data()), size) != nullptr) {
      usize len = 0;
      while (buf[len] != 0) ++len;
      // Drops the terminating NUL and the unused zeros, leaving just the path bytes.
      buf.truncate(len);
      return Some(std::move(buf));
    }
    if (errno != ERANGE || size > (usize(1) << 20)) return None;
  }
}

}  // namespace zorv::backtrace_rs::internal
