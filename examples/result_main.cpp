// Errors are values. A fallible function returns a Result: Ok(value) or
// Err(error). ZORV_TRY(expr) hands an error on to the caller, and a main that
// returns a Result turns an error into "Error: <its Debug form>" on standard error
// and exit status 1.
//
//   ./result_main 6 7        prints 6 * 7 = 42, exit status 0
//   ./result_main 6 x        prints Error: ParseError { arg: "x", at: 0 }, status 1
#include "zorv/prelude.hpp"

struct ParseError {
  zorv::String arg;
  zorv::usize at;  // index of the first character that is not a digit
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("ParseError").field("arg", arg).field("at", at).finish();
  }
};

zorv::Result<long, ParseError> parse(const zorv::String& text) {
  long value = 0;
  zorv::usize i = 0;
  for (char c : zorv::Str(text)) {
    if (c < '0' || c > '9') return zorv::Err(ParseError{text.clone(), i});
    value = value * 10 + (c - '0');
    ++i;
  }
  if (text.is_empty()) return zorv::Err(ParseError{text.clone(), 0});
  return zorv::Ok(value);
}

zorv::Result<long, ParseError> product() {
  zorv::env::Args args = zorv::env::args();
  args.next();  // the program
  long result = 1;
  zorv::String shown;
  for (zorv::String& arg : args) {
    zorv::Result<long, ParseError> n = parse(arg);
    ZORV_TRY(n);
    result *= n.value();
    if (!shown.is_empty()) shown.push_str(" * ");
    shown.push_str(arg);
  }
  zorv::println("{} = {}", shown, result);
  return zorv::Ok(result);
}

zorv::Result<zorv::Unit, ParseError> run() {
  zorv::Result<long, ParseError> p = product();
  ZORV_TRY(p);
  return zorv::Ok();
}

ZORV_MAIN(run)
