// The program's arguments and its end: every argument as a String, then
// process::exit, which still writes out a partial line of standard output.
#include "zorv/prelude.hpp"

void run() {
  zorv::env::Args args = zorv::env::args();
  zorv::println("{} arguments", args.len());
  args.next();  // the program
  for (const zorv::String& arg : args) zorv::println("arg {:?}", arg);
  zorv::print("exiting with 3");
  zorv::process::exit(3);
}

ZORV_MAIN(run)
