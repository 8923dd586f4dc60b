// Standard input through range-for over `io::stdin().lines()`, by mode (first
// argument):
//   all     prints each line as "n: line" (an unreadable line as "n: error Kind"),
//           then how many items there were
//   break   leaves the loop after the first line, then reads the next one with
//           read_line: the loop's lock is gone and the buffered rest still there
#include "zorv/prelude.hpp"
#include "zorv/std/io/stdio.hpp"

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::String mode = args.next().unwrap();
  if (mode == "all") {
    int n = 0;
    for (auto& line : zorv::io::stdin().lines()) {
      ++n;
      if (line.is_err()) {
        zorv::println("{}: error {:?}", n, line.error().kind());
        continue;
      }
      zorv::String text = std::move(line).unwrap();  // the loop hands the line over
      zorv::println("{}: {}", n, text);
    }
    zorv::println("{} items", n);
    return 0;
  }
  if (mode == "break") {
    for (auto&& line : zorv::io::stdin().lines()) {
      zorv::println("first: {}", line.unwrap());
      break;
    }
    zorv::String rest;
    zorv::usize n = zorv::io::stdin().read_line(rest).unwrap();
    zorv::println("then read_line gives {} {:?}", n, rest);
    return 0;
  }
  return 100;
}
ZORV_MAIN(run)
