// The output of the number-to-text conversions before padding: a sign and a list of
// text pieces that the formatter writes (and pads) as a whole, so that digits are
// never copied around and long runs of zeros are never materialised.
//
//   const flt2dec::Part parts[] = {flt2dec::Part::Copy("1"), flt2dec::Part::Copy("."),
//                                  flt2dec::Part::Zero(3), flt2dec::Part::Copy("e3")};
//   flt2dec::Formatted out{"-", parts};            // "-1.000e3"
//   f.pad_formatted_parts(out);                      // width, fill, zero padding
//
// `Formatted::write` copies the text into a byte buffer instead.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/core/slice/slice.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::flt2dec {

// One piece of output: a run of '0' characters, a small decimal number (an
// exponent), or a view of ASCII bytes (digits, ".", "e-" and the like). A `Copy`
// piece does not own its bytes.
class Part {
 public:
  enum class Kind : u8 { Zero, Num, Copy };

  // `n` '0' characters.
  static constexpr Part Zero(usize n) { return Part(Kind::Zero, n, nullptr); }
  // `v` in decimal without leading zeros: 1 to 5 characters.
  static constexpr Part Num(u16 v) { return Part(Kind::Num, v, nullptr); }
  // The bytes themselves; they must be ASCII.
  static constexpr Part Copy(Slice<const u8> bytes) { return Part(Kind::Copy, bytes.len(), bytes.data()); }
  static Part Copy(Str text) { return Part(Kind::Copy, text.len(), text.bytes()); }

  constexpr Kind kind() const { return kind_; }
  // The run length of `Zero`.
  constexpr usize zeros() const { return n_; }
  // The value of `Num`.
  constexpr u16 num() const { return u16(n_); }
  // The bytes of `Copy`.
  constexpr Slice<const u8> bytes() const { return Slice<const u8>(ptr_, n_); }

  // Number of bytes this piece writes.
  constexpr usize len() const {
    switch (kind_) {
      case Kind::Zero:
      case Kind::Copy:
        return n_;
      case Kind::Num:
        break;
    }
    return n_ < 10 ? 1 : n_ < 100 ? 2 : n_ < 1000 ? 3 : n_ < 10000 ? 4 : 5;
  }

  // Writes the piece at the start of `out` and returns the number of bytes written,
  // or None (having written nothing) when `out` is shorter than `len()`.
  ZORV_API Option<usize> write(Slice<u8> out) const;

 private:
  constexpr Part(Kind kind, usize n, const u8* ptr) : kind_(kind), n_(n), ptr_(ptr) {}

  Kind kind_;
  usize n_;  // Zero: the run length; Num: the value; Copy: the byte length
  const u8* ptr_;
};

// A formatted number: the sign ("", "-" or "+") and the pieces after it, both views
// of storage the producer keeps alive.
struct Formatted {
  Str sign;
  Slice<const Part> parts;

  // The sign's length plus the length of every piece.
  constexpr usize len() const {
    usize n = sign.len();
    for (const Part& p : parts) n += p.len();
    return n;
  }

  // Writes the sign and every piece at the start of `out` and returns the number
  // of bytes written, or None when `out` is too short (some leading pieces may have
  // been written by then).
  ZORV_API Option<usize> write(Slice<u8> out) const;
};

}  // namespace zorv::flt2dec
