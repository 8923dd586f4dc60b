// Printing backtraces: the frame and symbol lines of the short and full forms.
//
//   backtrace_rs::BacktraceFmt bt(f, backtrace_rs::PrintFmt::Short, &print_path, &ctx);
//   {
//     backtrace_rs::BacktraceFrameFmt frame = bt.frame();   // numbers the frame
//     frame.symbol(raw_frame, symbol);                     // one line per symbol
//   }                                                      // next frame number
//
// A frame's first symbol reads "{index:>4}: {name}" (in full form with the address
// column "{ip:>18p} - " before the name), each further (inlined) symbol of the
// same frame is a continuation line indented by 6 (full form: 27) spaces; a symbol
// with a file and line adds "             at {file}:{line}[:{column}]" (18 more
// spaces in full form). Short form names are the short form of a demangled name.
#pragma once

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/option.hpp"
#include "zorv/std/backtrace_rs/backtrace.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"

namespace zorv::backtrace_rs {

// How much of a backtrace to print: the program's frames only, or every frame.
enum class PrintFmt : u8 { Short = 0, Full = 1 };

// Prints a file name onto the formatter.
using PathPrinter = fmt::Result (*)(void* context, fmt::Formatter& f, BytesOrWideString file);

class BacktraceFrameFmt;

class ZORV_API BacktraceFmt {
 public:
  BacktraceFmt(fmt::Formatter& f, PrintFmt format, PathPrinter print_path, void* context)
      : fmt_(&f), frame_index_(0), format_(format), print_path_(print_path), context_(context) {}

  // The printer of the next frame; the frame index advances when it is destroyed.
  BacktraceFrameFmt frame();
  fmt::Formatter& formatter() { return *fmt_; }
  PrintFmt format() const { return format_; }
  usize frame_index() const { return frame_index_; }

 private:
  friend class BacktraceFrameFmt;
  fmt::Formatter* fmt_;
  usize frame_index_;
  PrintFmt format_;
  PathPrinter print_path_;
  void* context_;
};

class ZORV_API BacktraceFrameFmt {
 public:
  BacktraceFrameFmt(BacktraceFrameFmt&& o) noexcept : fmt_(o.fmt_), symbol_index_(o.symbol_index_) { o.fmt_ = nullptr; }
  BacktraceFrameFmt& operator=(BacktraceFrameFmt&&) = delete;
  ~BacktraceFrameFmt() {
    if (fmt_ != nullptr) fmt_->frame_index_ += 1;
  }

  // One line (and an at-line) for `symbol` found in `frame`.
  fmt::Result symbol(const Frame& frame, const Symbol& symbol);
  // The same from parts; a null name prints as "<unknown>".
  fmt::Result print_raw(usize ip, const SymbolName* name, Option<BytesOrWideString> file, Option<u32> line);
  fmt::Result print_raw_with_column(usize ip, const SymbolName* name, Option<BytesOrWideString> file,
                                    Option<u32> line, Option<u32> column);

 private:
  friend class BacktraceFmt;
  explicit BacktraceFrameFmt(BacktraceFmt* fmt) : fmt_(fmt), symbol_index_(0) {}
  BacktraceFmt* fmt_;
  usize symbol_index_;
};

inline BacktraceFrameFmt BacktraceFmt::frame() { return BacktraceFrameFmt(this); }

}  // namespace zorv::backtrace_rs

namespace zorv::backtrace_rs::internal {
// The current directory's bytes, if it can be read.
Option<Vec<u8>> current_dir();
}  // namespace zorv::backtrace_rs::internal
