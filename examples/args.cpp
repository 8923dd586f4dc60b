// Command-line arguments. `env::args()` yields each argument as a String (the
// first is the program as it was started); `env::args_os()` yields the raw bytes,
// for arguments that may not be valid UTF-8 (file names can be anything).
//
//   ./args one "two words" three
#include "zorv/prelude.hpp"

using zorv::println;

void run() {
  zorv::env::Args args = zorv::env::args();
  println("{} argument(s):", args.len());
  zorv::usize i = 0;
  for (zorv::String& arg : args) println("  {}: {}", i++, arg);

  // From both ends: next() and next_back() meet in the middle.
  zorv::env::Args both = zorv::env::args();
  both.next();  // skip the program
  if (zorv::Option<zorv::String> last = both.next_back()) println("last argument: {:?}", *last);

  // The raw form shows bytes that are not UTF-8 as \xHH in its Debug form.
  println("{:?}", zorv::env::args_os());
}

ZORV_MAIN(run)
