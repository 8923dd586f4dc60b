// The address-to-line resolver over an object's DWARF sections (elfutils libdw):
// for an address, the function at it and the functions it was inlined into, each
// with a source location. Internal to the backtrace machinery.
#pragma once

#include "zorv/alloc/vec.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/std/backtrace_rs/symbolize/object.hpp"

struct Dwarf;

namespace zorv::backtrace_rs::internal {

// The nine sections the resolver reads, in this order.
inline constexpr Str DWARF_SECTIONS[9] = {
    ".debug_abbrev", ".debug_addr", ".debug_line", ".debug_line_str", ".debug_info",
    ".debug_ranges", ".debug_rnglists", ".debug_str", ".debug_str_offsets",
};

struct FrameInfo {
  Option<Slice<const u8>> function;
  Option<Slice<const u8>> file;
  Option<u32> line;
  Option<u32> column;
};

class Context {
 public:
  // A resolver over the given sections (a missing section is an empty view). The
  // bytes are copied into a small ELF image of their own that the resolver reads.
  // None when the sections hold no debugging information the resolver accepts.
  static Option<Context> new_(const Object& object, const Slice<const u8> (&sections)[9]);

  Context(Context&& o) noexcept;
  Context& operator=(Context&&) = delete;
  ~Context();

  // Calls `f(data, frame)` for the frames at `addr`, innermost first; false when the
  // address lies in no compilation unit.
  bool find_frames(u64 addr, void (*f)(void* data, const FrameInfo& frame), void* data) const;

 private:
  struct UnitRange {
    u64 start;
    u64 end;
    u64 die_offset;
  };
  Context() = default;

  Vec<u8> image_;
  Elf* elf_ = nullptr;
  Dwarf* dwarf_ = nullptr;
  Vec<UnitRange> units_;  // sorted by start
};

}  // namespace zorv::backtrace_rs::internal
