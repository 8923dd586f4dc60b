#include "zorv/alloc/fmt.hpp"

namespace zorv::fmt {

String format(const Arguments& args) {
  usize pieces_len = 0;
  for (Str p : args.pieces) pieces_len += p.len();
  usize capacity = pieces_len;
  if (args.args.len() != 0) {
    // Leading placeholder with little literal text: no useful estimate.
    if (args.pieces[0].is_empty() && pieces_len < 16) capacity = 0;
    else if (__builtin_mul_overflow(pieces_len, usize(2), &capacity)) capacity = 0;
  }
  String s = String::with_capacity(capacity);
  StringWriter w(s);
  write(w, args).expect("a formatting trait implementation returned an error");
  return s;
}

String to_string_erased(const void* value, FmtFn display) {
  String s;
  StringWriter w(s);
  Formatter f(w);
  display(value, f).expect("a Display implementation returned an error unexpectedly");
  return s;
}

}  // namespace zorv::fmt
