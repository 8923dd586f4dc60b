#include "zorv/core/num/flt2dec/decoder.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/fmt/num.hpp"

namespace zorv::flt2dec::decoder {

fmt::Result Decoded::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Decoded")
      .field("mant", mant)
      .field("minus", minus)
      .field("plus", plus)
      .field("exp", exp)
      .field("inclusive", inclusive)
      .finish();
}

fmt::Result FullDecoded::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Nan:
      return f.write_str("Nan");
    case Kind::Infinite:
      return f.write_str("Infinite");
    case Kind::Zero:
      return f.write_str("Zero");
    case Kind::Finite:
      // Only this class carries a payload, so it alone goes on to the tuple builder.
      break;
  }
  return f.debug_tuple("Finite").field(decoded_).finish();
}

}  // namespace zorv::flt2dec::decoder
