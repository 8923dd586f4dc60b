// Turning decimal digits into the pieces of a formatted number, without copying the
// digits: positional notation (`digits_to_dec_str`) and exponential notation
// (`digits_to_exp_str`). The pieces are written into a caller's part list and refer
// to the caller's digit buffer. `internal::write_dec_str` and `internal::write_exp_str`
// write the same texts straight into a byte buffer, for the formatter's short results.
//
//     flt2dec::PartBuf<4> parts;
//     const u8 digits[] = {'1', '2', '5'};
//     auto pieces = flt2dec::digits_to_dec_str(digits, 1, 3, parts.slice());
//     // "1" "." "25" Zero(1): "1.250"
//
// Digits follow the convention of zorv/core/num/flt2dec/digits.hpp: d1...dn with k
// stands for 0.d1...dn * 10^k, and d1 is never '0'.
#pragma once

#include <new>

#include "zorv/core/num/flt2dec/formatted.hpp"

namespace zorv::flt2dec {

// Uninitialised room for N parts on the caller's stack; the producers write the
// parts they use and hand back the prefix they filled.
template <usize N>
class PartBuf {
 public:
  PartBuf() {}
  Slice<Part> slice() { return Slice<Part>(reinterpret_cast<Part*>(storage_), N); }

 private:
  alignas(Part) unsigned char storage_[N * sizeof(Part)];
};

namespace internal {
// Appends parts to part storage whose length the caller has checked, and hands
// back the filled prefix.
class PartWriter {
 public:
  explicit PartWriter(Slice<Part> parts) : base_(parts.data()) {}
  PartWriter& push(Part p) {
    ::new (static_cast<void*>(base_ + n_)) Part(p);
    n_ += 1;
    return *this;
  }
  Slice<const Part> done() const { return Slice<const Part>(base_, n_); }

 private:
  Part* base_;
  usize n_ = 0;
};

// How far the direct writers below may reach past their text and their digits.
inline constexpr usize SCRATCH = 32;

// The text that digits_to_dec_str's parts spell, written at `out` when it is at most
// `cap` bytes long: returns its end, or null when it is longer. The writer copies in
// fixed-size moves: it reads up to SCRATCH bytes past the digits (the caller's
// buffer must extend that far; what is there does not matter) and writes up to
// SCRATCH bytes past the text (`out` must have room for cap + SCRATCH bytes; what
// lands after the text is scratch).
char* write_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits, char* out, usize cap);

// The text of digits_to_exp_str's parts, as write_dec_str does.
char* write_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits, bool upper, char* out, usize cap);
}  // namespace internal

// `digits` with exponent `exp` in positional notation, with at least `frac_digits`
// digits after the decimal point (zeros make up the difference; no digit is ever
// dropped) and no point at all when `frac_digits` is 0 and the value is integral:
//
//   exp <= 0:        "0." Zero(-exp) digits [Zero(rest)]        ("0.0015")
//   0 < exp < n:     digits[..exp] "." digits[exp..] [Zero(rest)]  ("1.5")
//   exp >= n:        digits Zero(exp - n) ["." Zero(frac_digits)]    ("1500", "1500.00")
//
// Returns the parts used, a prefix of `parts`. Panics with "assertion failed:
// !buf.is_empty()" for no digits, "assertion failed: buf[0] > b\'0\'" for a leading
// zero and "assertion failed: parts.len() >= 4" for a short part list.
ZORV_API Slice<const Part> digits_to_dec_str(Slice<const u8> buf, i16 exp, usize frac_digits, Slice<Part> parts);

// `digits` with exponent `exp` in exponential notation d1.d2...dn "e" (exp - 1),
// with at least `min_ndigits` significant digits (zeros make up the difference) and
// no point when only one digit is shown: "1e-3", "1.2345e3", "1.00e0", and "E" for
// "e" when `upper`. Returns the parts used, a prefix of `parts`. Panics as
// `digits_to_dec_str` does, but with "assertion failed: parts.len() >= 6".
ZORV_API Slice<const Part> digits_to_exp_str(Slice<const u8> buf, i16 exp, usize min_ndigits, bool upper,
                                             Slice<Part> parts);

}  // namespace zorv::flt2dec
