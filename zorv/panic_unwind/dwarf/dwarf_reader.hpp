// `DwarfReader`: a cursor over the bytes of DWARF-encoded tables (exception tables
// here). Fixed-size values are read unaligned and little-endian; variable-length
// ones as ULEB128 / SLEB128. Every read advances the cursor.
//
// A reader may be given an end: a read that would pass it fails (None) and leaves
// the cursor where it was, so a truncated table is reported instead of read beyond.
// The unwinder hands out tables without a length; those are read with no end.
#pragma once

#include <cstring>

#include "zorv/core/option.hpp"

namespace zorv::panic_unwind::dwarf {

class DwarfReader {
 public:
  // A reader with no end.
  explicit DwarfReader(const u8* ptr) : ptr_(ptr), end_(nullptr) {}
  // A reader that stops at `end`.
  DwarfReader(const u8* ptr, const u8* end) : ptr_(ptr), end_(end) {}

  const u8* ptr() const { return ptr_; }
  const u8* end() const { return end_; }
  void set_ptr(const u8* p) { ptr_ = p; }

  // Whether `n` more bytes may be read.
  bool has(usize n) const { return end_ == nullptr || (ptr_ <= end_ && usize(end_ - ptr_) >= n); }

  // A fixed-size value (1, 2, 4 or 8 bytes).
  template <class T>
  Option<T> read() {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if (!has(sizeof(T))) return None;
    T v;
    std::memcpy(&v, ptr_, sizeof(T));
    ptr_ += sizeof(T);
    return Some(v);
  }

  // 7 bits per byte, least significant group first, while bit 7 is set. Bits beyond
  // the 64th are dropped. None if the end comes before the last byte.
  Option<u64> read_uleb128() {
    const u8* p = ptr_;
    u64 result = 0;
    unsigned shift = 0;
    for (;;) {
      if (!(end_ == nullptr || p < end_)) return None;
      u8 byte = *p++;
      if (shift < 64) result |= u64(byte & 0x7f) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) break;
    }
    ptr_ = p;
    return Some(result);
  }

  // As ULEB128, then sign-extended from the last byte's bit 6.
  Option<i64> read_sleb128() {
    const u8* p = ptr_;
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    for (;;) {
      if (!(end_ == nullptr || p < end_)) return None;
      byte = *p++;
      if (shift < 64) result |= u64(byte & 0x7f) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) break;
    }
    if (shift < 64 && (byte & 0x40) != 0) result |= ~u64(0) << shift;
    ptr_ = p;
    return Some(i64(result));
  }

 private:
  const u8* ptr_;
  const u8* end_;
};

}  // namespace zorv::panic_unwind::dwarf
