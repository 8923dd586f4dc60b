// Exits with the status given as its first argument.
#include <string>

#include "zorv/prelude.hpp"

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> code = args.next();
  return code ? std::stoi(std::string(code->as_str())) : 0;
}
ZORV_MAIN(run)
