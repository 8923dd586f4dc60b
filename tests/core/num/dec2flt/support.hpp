// Helpers shared by the tests of the float parser's pieces.
#pragma once

#include <cstring>
#include <string>

#include "tests/support/show.hpp"
#include "zorv/core/num/bignum.hpp"
#include "zorv/core/num/dec2flt/num.hpp"
#include "zorv/core/num/diy_float.hpp"

namespace dec2flt_test {

// The names the tests of the pieces use unqualified (`using namespace dec2flt_test;`).
using zorv::i16;
using zorv::i64;
using zorv::Str;
using zorv::u128;
using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::num::Big32x40;
using zorv::num::Fp;
namespace d2f = zorv::num::dec2flt;
using zorv_test::debug;

// The bytes of a C string, without its NUL.
inline zorv::Slice<const zorv::u8> bytes(const char* s) {
  return {reinterpret_cast<const zorv::u8*>(s), std::strlen(s)};
}

// Bytes as a std::string.
inline std::string text(zorv::Slice<const zorv::u8> s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}

// A big integer holding a 128-bit value.
inline zorv::num::Big32x40 big(zorv::u128 v) {
  zorv::num::Big32x40 x = zorv::num::Big32x40::from_u64(zorv::u64(v >> 64));
  x.mul_pow2(64).add(zorv::num::Big32x40::from_u64(zorv::u64(v)));
  return x;
}

}  // namespace dec2flt_test
