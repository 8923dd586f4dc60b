// The smallest Zorv program.
//
// A program includes the prelude, writes a main function, and names it with
// ZORV_MAIN, which provides the C `main`. Before `run` is called the runtime has
// made the standard streams safe to use; after it returns, the at-exit work runs
// and `run`'s result becomes the exit status (void and 0 mean success).
#include "zorv/prelude.hpp"

void run() {
  zorv::println("Hello, world!");
  zorv::println("{} + {} = {}", 1, 2, 1 + 2);
  zorv::eprintln("(this line went to standard error)");
}

ZORV_MAIN(run)
