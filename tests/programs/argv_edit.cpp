// A C main that shortens its argument vector in place, as option parsers do
// (argv[2] becomes the terminator), before using the library's arguments.
#include "zorv/prelude.hpp"

int main(int argc, char** argv) {
  if (argc > 2) argv[2] = nullptr;
  zorv::env::ArgsOs args = zorv::env::args_os();
  args.next();  // the program path
  zorv::println("{} {:?}", args.len(), args);
  return 0;
}
