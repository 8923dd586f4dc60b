// A main returning a Result: Ok with the argument "ok", an error otherwise.
#include "zorv/prelude.hpp"

struct ParseError {
  int code;
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("ParseError").field("code", code).finish();
  }
};

zorv::Result<zorv::Unit, ParseError> run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> arg = args.next();
  if (arg && *arg == "ok") return zorv::Ok();
  return zorv::Err(ParseError{42});
}
ZORV_MAIN(run)
